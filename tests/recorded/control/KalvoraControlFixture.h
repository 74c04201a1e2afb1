/*
 * Registers and loads the player library once per suite, then gives each test a fresh control
 * wired to its own virtual scheduler, fake component factory and message-box recorder. Helpers
 * drive the control's dispatch interface and read the form's widgets back. SetUpTestSuite must run
 * first, because SetUp calls the two service hooks it resolves. TearDown releases the control
 * before it sets those hooks back to null. The courseware helpers encode one fixed XML document,
 * so a test can write it to disk or serve it over HTTP.
 */
#pragma once
// The KalvoraPlayer control as a host sees it: registered in the registry store, loaded with
// dlopen, created by its ProgID and driven through its dispatch interface, with the component
// fakes, virtual time and a message-box recorder handed to the library, real courseware files
// and a real HTTP server.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "common/com/ComCreate.h"
#include "common/com/Events.h"
#include "common/platform/VirtualScheduler.h"
#include "recorded/control/KalvoraPlayer.h"
#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/userdata/UserData.h"
#include "tests/common/com/ComTestSupport.h"
#include "tests/support/FakeComponentFactory.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace kalvora {
namespace test {

using namespace lecture;
using lecture::testing::TRecordingSink;

// Path of the built library, supplied by the build as a macro; it is used both to register the
// library and to load it.
const std::string Library = LECTURE_KALVORAPLAYER_LIBRARY;
// Interface id under which the tests connect and disconnect their event sinks.
const IID EventsIid = GUID::FromString("82d7709c-394b-49b2-b0ea-aac6d9f5e412");

// A courseware whose lecture stream has three pages and whose index has two entries.
inline std::string CoursewareXml(const std::string& id) {
  // Lecture pages start at 0, 2 and 5 seconds, and the mark stream has entries at 0 and 5 seconds.
  // The id goes into the root element as given, and the tests expect the user-data file to be
  // named from it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<kelcourseware ver=\"2.0\" id=\"" +
         id +
         "\"><content>"
         "<stream name=\"lecture\"><resources>"
         "<resource time=\"00:00:00.000\" type=\"html\" url=\"p1.html\"/>"
         "<resource time=\"00:00:02.000\" type=\"html\" url=\"p2.html\"/>"
         "<resource time=\"00:00:05.000\" type=\"html\" url=\"p3.html\"/>"
         "</resources></stream>"
         "<stream name=\"mark\"><resources>"
         "<resource time=\"00:00:00.000\" type=\"string\" url=\"Start\"/>"
         "<resource time=\"00:00:05.000\" type=\"string\" url=\"End\"/>"
         "</resources></stream>"
         "</content></kelcourseware>";
}

inline std::string Container(const std::string& id) {
  // Wraps the document in the player's own encoding, so the result can be written to a .kcw file
  // or served as an HTTP body.
  return TDataEncryptDecrypt::EncodeToString(CoursewareXml(id));
}

// What the player's own model says the length of a courseware is.
inline std::int32_t LengthOf(const std::string& path) {
  TKelCourseWare cw;
  cw.LoadFromFile(path, false);
  // Narrowed to 32 bits so it compares equal to the Length property's TVariant.
  return static_cast<std::int32_t>(cw.GetLength());
}

class KalvoraPlayerControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static so the registry file lives for the whole process, past every test that reads it.
    static lecture::test::TTempDir registry;
    ::setenv(TRegistryStore::EnvironmentVariable, (registry.Path() / "registry.reg").c_str(), 1);
    // The environment variable is set first, so registration writes into the temporary registry
    // file rather than a shared one.
    RegisterLibrary(Library);
    // The service hooks are looked up by name in the loaded module. The ASSERT_NE checks stop the
    // suite before any SetUp calls a null pointer.
    UseServices = reinterpret_cast<TKalvoraPlayerUseServicesFn>(
        ::dlsym(LoadComModule(Library).Handle, "KalvoraPlayerUseServices"));
    ASSERT_NE(UseServices, nullptr);
    UseMessageBox = reinterpret_cast<TKalvoraPlayerUseMessageBoxFn>(
        ::dlsym(LoadComModule(Library).Handle, "KalvoraPlayerUseMessageBox"));
    ASSERT_NE(UseMessageBox, nullptr);
  }

  // Points the documents folder at this test's temporary directory, so user-data files land under
  // FDir/docs.
  void SetUp() override {
    ::setenv("LECTURE_DOCUMENTS_DIR", (FDir.Path() / "docs").c_str(), 1);
    // Copied into a base-class shared_ptr because the hook takes a pointer to that exact type.
    std::shared_ptr<IComponentFactory> factory = FFactory;
    UseServices(&FScheduler, &factory);
    UseMessageBox(&FBoxes);
    // Creating the control makes the factory build three web pages, which the tests take as info,
    // exercises and FAQ in creation order.
    FControl = CreateObject("KalvoraPlayer.KalvoraPlayerForm");
    void* widget = nullptr;
    ASSERT_EQ(FControl.As<IWidgetControl>(IID_IWidgetControl)->GetWidget(&widget), S_OK);
    FForm = static_cast<QWidget*>(widget);
    ASSERT_EQ(FFactory->WebPages().size(), 3u);
    FInfo = FFactory->WebPages()[0];
    FExercises = FFactory->WebPages()[1];
    FFaq = FFactory->WebPages()[2];
  }

  void TearDown() override {
    // The control is released before the hooks are cleared, while the scheduler and the recorder
    // it was given still exist.
    FControl.Reset();
    UseServices(nullptr, nullptr);
    UseMessageBox(nullptr);
  }

  TVariant Get(const char16_t* name) { return GetProperty(FControl.Get(), name); }
  void Put(const char16_t* name, TVariant value) { PutProperty(FControl.Get(), name, std::move(value)); }
  void Call(const char16_t* name, std::vector<TVariant> args = {}) {
    CallMethod(FControl.Get(), name, std::move(args));
  }
  // Returns the HRESULT that the call produced, which is S_OK when it did not fail, and fills
  // message if one is given.
  HRESULT Fails(const std::function<void()>& call, std::string* message = nullptr) {
    return lecture::testing::HResultOf(call, message);
  }

  std::string WriteCourseware(const std::string& name, const std::string& id) {
    // Files go under cw/ in the temporary directory, and the returned path is what gets put into
    // CourseWare.
    return FDir.Write("cw/" + name, Container(id)).string();
  }
  std::filesystem::path UserDataFile(const std::string& id) const {
    return FDir.Path() / "docs/Brannok/Kalvora" / (id + ".xml");
  }

  QTabWidget* Pages() const { return FForm->findChild<QTabWidget*>("suiPageControlInfo"); }
  // Visibility of the index, settings, bookmark and notepad tabs.
  std::vector<bool> RecordedTabs() const {
    std::vector<bool> v;
    for (const char* name :
         {"suiTabSheetMark", "suiTabSheetSet", "suiTabSheetUserMark", "suiTabSheetUserNote"})
      v.push_back(Pages()->isTabVisible(Pages()->indexOf(FForm->findChild<QWidget*>(name))));
    return v;
  }
  std::vector<std::string> MarkRows() const {
    std::vector<std::string> rows;
    auto* list = FForm->findChild<QTreeWidget*>("ListViewUserMark");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows.push_back((list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1)).toStdString());
    return rows;
  }
  // A left click delivered to the form itself.
  void Click() {
    // Five pixels in from the left and bottom edges, a point inside the form itself.
    QPointF inside(5, FForm->height() - 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, FForm->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, FForm->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(FForm, &press);
    QApplication::sendEvent(FForm, &release);
  }
  std::string Note() const {
    return FForm->findChild<QTextEdit*>("RichEditNote")->toPlainText().toStdString();
  }

  // Shared across every test in the suite and resolved once, in SetUpTestSuite.
  inline static TKalvoraPlayerUseServicesFn UseServices = nullptr;
  inline static TKalvoraPlayerUseMessageBoxFn UseMessageBox = nullptr;
  // The library's message boxes: what they said, and the answers they get.
  lecture::test::TMessageBoxRecorder FBoxes;
  lecture::test::TTempDir FDir;
  TVirtualScheduler FScheduler;
  std::shared_ptr<TFakeComponentFactory> FFactory = std::make_shared<TFakeComponentFactory>();
  TComPtr<IDispatch> FControl;
  QWidget* FForm = nullptr;
  // Borrowed from the factory in SetUp; they are not owned here.
  TFakeWebPage *FInfo = nullptr, *FExercises = nullptr, *FFaq = nullptr;
};

}  // namespace test
}  // namespace kalvora
