// The viewer control as a host drives it: created through its class factory, then only through
// its dispatch interface.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>

#include "common/com/ComObject.h"
#include "common/components/ComponentFactory.h"
#include "common/platform/RegistryStore.h"
#include "live/control/TovikImpl.h"
#include "live/control/TovikProj.h"
#include "live/control/TovikProjTypeLib.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/global.h"
#include "tests/support/FakeComponentFactory.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

LECTURE_QT_TEST_APPLICATION();

namespace tovik {
namespace {

using namespace lecture;

// Each test gets its own control. Before the control is created, SetUp points TRegistryStore at a
// file in the test's temporary folder through its environment variable and installs a fake
// component factory, whose media players and web pages the tests inspect. TearDown undoes both
// after releasing the control.
class TovikControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(TRegistryStore::EnvironmentVariable, (Dir.Path() / "registry.reg").c_str(), 1);
    Factory = std::make_shared<TFakeComponentFactory>();
    SetComponentFactory(Factory);
    LoadIncDelays = {1, 1, 1};
    Control = Create();
  }
  void TearDown() override {
    // A session left running is switched to BroadCastType 0 while the control still exists, before
    // the reference that keeps it alive is dropped.
    if (Control && SessionState != ssStopped)
      PutProperty(Control.Get(), u"BroadCastType", TVariant(int32_t(0)));
    Control = nullptr;
    SetComponentFactory(nullptr);
    LoadIncDelays = {};
    unsetenv(TRegistryStore::EnvironmentVariable);
  }

  static TComPtr<IDispatch> Create() {
    TComPtr<IClassFactory> factory;
    void* out = nullptr;
    EXPECT_EQ(TovikProjServer().GetClassObject(CLSID_Tovik, IID_IClassFactory, &out), S_OK);
    factory = TComPtr<IClassFactory>(static_cast<IClassFactory*>(out));
    factory->Release();  // GetClassObject handed out a reference already
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), S_OK);
    TComPtr<IDispatch> d(static_cast<IDispatch*>(object));
    // As with the factory, the object came back referenced and the TComPtr constructor added
    // another reference, so one is released and the smart pointer stays the only owner.
    d->Release();
    return d;
  }

  // The control hands out its form only through IWidgetControl, so every widget check starts here.
  QWidget* Form() {
    auto control = Control.As<IWidgetControl>(IID_IWidgetControl);
    void* w = nullptr;
    control->GetWidget(&w);
    return static_cast<QWidget*>(w);
  }
  // Looks a widget up by object name, recording a failure that names it when it is absent.
  QWidget* Child(const char* name) {
    QWidget* w = Form()->findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Properties are reached by name through IDispatch, as a host would reach them.
  TVariant Get(const char16_t* name) { return GetProperty(Control.Get(), name); }
  void Put(const char16_t* name, TVariant v) { PutProperty(Control.Get(), name, std::move(v)); }

  test::TTempDir Dir;
  std::shared_ptr<TFakeComponentFactory> Factory;
  TComPtr<IDispatch> Control;
};

TEST_F(TovikControlTest, PropertiesRoundTripWithTheirRules) {
  // Values at creation.
  EXPECT_EQ(Get(u"VideoAlign").AsLong(), 1);
  EXPECT_EQ(Get(u"SkinType").AsLong(), 0);
  EXPECT_EQ(Get(u"BroadCastType").AsLong(), 0);
  EXPECT_FALSE(Get(u"ScrStretch").AsBool());
  EXPECT_EQ(Get(u"Caption").AsUtf8(), "Tovik");
  EXPECT_EQ(Get(u"Color").AsLong(), clBtnFace);
  EXPECT_EQ(Get(u"AxBorderStyle").AsLong(), 0);

  struct {
    const char16_t* Name;
    TVariant Put;
    TVariant Expected;
  } cases[] = {
      {u"VideoAlign", int32_t(2), int32_t(1)},  // out of range: ignored
      {u"VideoAlign", int32_t(0), int32_t(0)},
      {u"SkinType", int32_t(-1), int32_t(0)},
      {u"SkinType", int32_t(1), int32_t(1)},
      {u"FLivingBr", TVariant::FromUtf8("http://host/live/LivingBr.xml"),
       TVariant::FromUtf8("http://host/live/LivingBr.xml")},
      {u"URLKel", TVariant::FromUtf8("239.1.2.3:5000"), TVariant::FromUtf8("239.1.2.3:5000")},
      {u"URLMedia", TVariant::FromUtf8("mms://host/课堂"), TVariant::FromUtf8("mms://host/课堂")},
      {u"ScrStretch", TVariant(int16_t(5)), TVariant(true)},  // any non-zero value is true
      {u"ScrStretch", TVariant(false), TVariant(false)},
      {u"BroadCastType", int32_t(1), int32_t(1)},
      {u"mode", int32_t(7), int32_t(7)},
      {u"PlayerName", int32_t(1), int32_t(0)},     // put always resets the kind
      {u"AxBorderStyle", int32_t(3), int32_t(0)},  // the control keeps no border
      {u"Caption", TVariant::FromUtf8("课堂"), TVariant::FromUtf8("课堂")},
      {u"Color", int32_t(0x00FF8040), int32_t(0x00FF8040)},
      {u"AutoScroll", TVariant(true), TVariant(true)},
      {u"HelpKeyword", TVariant::FromUtf8("k"), TVariant::FromUtf8("k")},
      {u"Cursor", TVariant(int16_t(-21)), TVariant(int16_t(-21))},
  };
  // Cases run in order on one control, so each put starts from the state the earlier ones left;
  // VideoAlign 2 is tried while it still holds 1.
  for (auto& c : cases) {
    Put(c.Name, c.Put);
    TVariant got = Get(c.Name);
    // Both sides go through ChangeType to the expected type and then to text, so a property may
    // store a different variant type from the one put, as ScrStretch does with the short 5.
    EXPECT_EQ(got.ChangeType(c.Expected.Type()).AsString(),
              c.Expected.ChangeType(c.Expected.Type()).AsString())
        << ToUtf8(c.Name);
  }
  // Boolean gets are VARIANT_BOOL: -1 for true.
  Put(u"ScrStretch", TVariant(true));
  EXPECT_EQ(Get(u"ScrStretch").Type(), VT_BOOL);
  EXPECT_EQ(Get(u"ScrStretch").ChangeType(VT_I2).AsShort(), -1);
}

TEST_F(TovikControlTest, FontIsAnObjectBoundToTheFormsFont) {
  TVariant got = Get(u"Font");
  // The property is an object whose changes reach the form's font, as the Bold put shows.
  auto font = got.AsObject().As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(font);
  EXPECT_EQ(GetProperty(font.Get(), u"Name").AsUtf8(), "MS Sans Serif");
  PutProperty(font.Get(), u"Bold", TVariant(true));
  EXPECT_TRUE(Form()->font().bold());
  // A font passed in is copied.
  auto other = MakeComObject<TStdFont>(RFontDesc{u"Courier", 12}, [](const RFontDesc&) {});
  // After this put the form uses Courier and loses the bold set through the first object, so the
  // old font state is replaced, not merged.
  Put(u"Font", TVariant(TComPtr<IUnknown>(static_cast<IDispatch*>(other.Get())), true));
  EXPECT_EQ(Form()->font().family(), "Courier");
  EXPECT_FALSE(Form()->font().bold());
}

TEST_F(TovikControlTest, SkinTypeSwitchesFramePicturesButNotButtonsOrMenuMarks) {
  QWidget* image1 = Child("Image1");
  QWidget* image2 = Child("Image2");
  EXPECT_FALSE(image1->isHidden());  // the mark beside "blue " is left shown at creation
  EXPECT_TRUE(image2->isHidden());
  Put(u"SkinType", int32_t(1));
  // Skin 1 shows the frame pieces ending in 1 and hides those ending in 0.
  for (auto name : {"Img_Top_Left1", "Img_Left_Fit1", "Img_Bottom_Fit1", "PanelStyle1", "Img_Right_Fit1",
                    "Img_Single_UpFit1"})
    EXPECT_FALSE(Child(name)->isHidden()) << name;
  for (auto name : {"Img_Top_Left0", "Img_Left_Fit0", "Img_Bottom_Fit0", "PanelStyle0", "Img_Right_Fit0",
                    "Img_Single_UpFit0"})
    EXPECT_TRUE(Child(name)->isHidden()) << name;
  // Buttons and the middle strip stay shown, and Image1 and Image2 keep their state from creation.
  EXPECT_FALSE(Child("TSImg_Video_Full")->isHidden());
  EXPECT_FALSE(Child("Img_Moddle_Fit")->isHidden());
  EXPECT_FALSE(image1->isHidden());
  EXPECT_TRUE(image2->isHidden());
}

TEST_F(TovikControlTest, FormTreeAtTheDesignedSize) {
  struct {
    const char* Name;
    QRect Geometry;  // in its parent
  } cases[] = {
      {"PanelTop", {0, 0, 958, 35}},
      {"PanelBottom", {0, 679, 958, 34}},
      {"PanelLeft", {0, 35, 8, 644}},
      {"PanelRight", {949, 35, 9, 644}},
      {"PanelDeskTop", {8, 35, 941, 644}},
      {"PanelScreen", {0, 0, 694, 644}},
      {"SplitterLR", {694, 0, 2, 644}},
      {"PanelRightTotal", {696, 0, 245, 644}},
      {"Img_Moddle_Fit", {0, 0, 5, 644}},
      {"PanelVideoAndIndex", {5, 0, 240, 644}},
      {"PanelVideAndCtrl", {0, 0, 240, 286}},
      {"SplitterTB", {0, 286, 240, 2}},
      {"PanelIndex", {0, 288, 240, 356}},
      {"PanelVideoStatus", {0, 0, 240, 24}},
      {"PanelVideo", {0, 24, 240, 180}},
      {"PanelVideoControl", {0, 204, 240, 82}},
      {"PanelStyle0", {615, 0, 343, 34}},
      {"TSImg_Skin_Type0", {0, 0, 93, 34}},
      {"Img_Bottom_Right0", {279, 0, 64, 34}},
      {"TSImg_Sturcture_Show0", {186, 0, 93, 34}},
      {"TSImg_Video_Left0", {93, 0, 93, 34}},
      // The video's title-bar buttons stand above the video column, at the right end of the bar.
      {"TSImg_Video_Full", {924, 16, 18, 16}},
      {"PanelScreenCenter", {2, 2, 692, 640}},
      {"PanelStyleSelect", {320, 352, 93, 50}},
      // The floating video lies over the docked video place.
      {"PanelFloating", {703, 26, 236, 178}},
      {"PanelVideoFloating", {0, 0, 236, 178}},
  };
  // The numbers add up. PanelDeskTop starts after the 8-pixel left panel, is 941 = 958 − 8 − 9
  // wide and 644 = 713 − 35 − 34 high, and is split 694 + 2 + 245. The video column's 286 is 24 +
  // 180 + 82, PanelIndex fills 288 + 356 = 644, and PanelStyle0 ends flush at 615 + 343 = 958.
  for (const auto& c : cases) EXPECT_EQ(Child(c.Name)->geometry(), c.Geometry) << c.Name;
  EXPECT_TRUE(Child("PanelStyleSelect")->isHidden());
  EXPECT_TRUE(Child("TSImg_Video_Right0")->isHidden());
  EXPECT_TRUE(Child("PanelWebBrowser")->isHidden());
  EXPECT_FALSE(Child("PanelWebBrowser")->isEnabled());
  EXPECT_FALSE(Child("Img_Posi_Button")->isEnabled());
  EXPECT_EQ(Child("TSImg_Play")->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Child("SplitterLR")->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(Child("TSImg_Video_Close")->toolTip(), QString::fromUtf8("关闭视频"));
  EXPECT_EQ(Child("TSImg_Scr_Max")->toolTip(), QString());  // a hint that is not shown
  EXPECT_EQ(Child("TSImg_Scr_Max")->property("Hint").toString(), QString::fromUtf8("电子文档最大化"));
  EXPECT_EQ(Child("PanelVideoStatus")->palette().color(QPalette::Window), QColor(110, 160, 227));
  EXPECT_EQ(static_cast<QLabel*>(Child("Label_Style1"))->text(), "blue ");
  EXPECT_EQ(Form()->minimumSize(), QSize(400, 300));
  // The knobs have windows shaped from their pictures.
  EXPECT_FALSE(Child("Panel_Posi_Button")->mask().isEmpty());
  // Comparing with the full 17 by 32 rectangle rules out a mask that merely covers the whole
  // widget.
  EXPECT_NE(Child("Panel_Posi_Button")->mask(), QRegion(0, 0, 17, 32));
}

TEST_F(TovikControlTest, StopBeforeStartSetsTheStatusAndFailsNothing) {
  EXPECT_NO_THROW(CallMethod(Control.Get(), u"Stop"));
  EXPECT_EQ(static_cast<QLabel*>(Child("LabelStatus"))->text(), "stop");
  EXPECT_EQ(SessionState, ssStopped);
}

TEST_F(TovikControlTest, StartTakesThePlayerKindFromTheRegistry) {
  struct {
    const char* Version;  // nullptr: no key at all
    int32_t Kind;
  } cases[] = {{"9.00.00.3250", 1}, {"10.00.00.3646", 0}, {"8.0", 0}, {"", 0}, {nullptr, 0}};
  Put(u"BroadCastType", int32_t(5));  // a kind of broadcast that starts nothing
  for (const auto& c : cases) {
    // Removed each round so that a value, or a key made by the previous Start, cannot leak into
    // the next case.
    std::filesystem::remove(Dir.Path() / "registry.reg");
    if (c.Version) TRegistryStore().WriteString(kPlayerVersionKey, kPlayerVersionValue, c.Version);
    // A put leaves PlayerName at 0, as the first test shows, so a 1 read after Start can only come
    // from the registry; of these versions only 9.00.00.3250 gives it.
    Put(u"PlayerName", int32_t(1));
    CallMethod(Control.Get(), u"Start");
    EXPECT_EQ(Get(u"PlayerName").AsLong(), c.Kind) << (c.Version ? c.Version : "missing");
    EXPECT_TRUE(TRegistryStore().Load().KeyExists(kPlayerVersionKey));  // a missing key is made
  }
}

TEST_F(TovikControlTest, LiveStartReadsTheConfigurationAndOpensTheMedia) {
  TRegistryStore().WriteString(kPlayerVersionKey, kPlayerVersionValue, "9.00.00.3250");
  test::TTestHttpServer server;
  // The item's a4 becomes URLMedia and a6 becomes URLKel, overriding what the host put; the other
  // attributes are empty here.
  server.SetBody(
      "/live/LivingBr.xml",
      "<living><item a0='' a1='' a2='' a3='' a4='mms://host/v.wmv' a5='' a6='239.9.9.9:x'/></living>");
  Put(u"FLivingBr", TVariant::FromUtf8(server.Url("/live/LivingBr.xml")));
  Put(u"URLMedia", TVariant::FromUtf8("written by the host"));
  // With mode 0 and this configuration, Start brings the session to ssLive.
  Put(u"mode", int32_t(0));
  CallMethod(Control.Get(), u"Start");
  EXPECT_EQ(Get(u"URLMedia").AsUtf8(), "mms://host/v.wmv");
  EXPECT_EQ(Get(u"URLKel").AsUtf8(), "239.9.9.9:x");
  ASSERT_EQ(Factory->MediaPlayers().size(), 1u);
  EXPECT_EQ(Factory->MediaPlayers()[0]->GetURL(), "mms://host/v.wmv");
  EXPECT_FALSE(Child("TSImg_Pause")->isEnabled());
  EXPECT_EQ(SessionState, ssLive);

  CallMethod(Control.Get(), u"Stop");
  EXPECT_EQ(SessionState, ssStopped);
  EXPECT_EQ(static_cast<QLabel*>(Child("LabelStatus"))->text(), "stop");
  // The player object stays until the next start, which replaces it.
  CallMethod(Control.Get(), u"Start");
  EXPECT_EQ(Factory->MediaPlayers().size(), 1u);
  CallMethod(Control.Get(), u"Stop");
}

// The box tells the viewer; the failed result tells the host, which has no session to show.
TEST_F(TovikControlTest, UnusableConfigurationsShowTheirBoxAndFailStart) {
  test::TMessageBoxRecorder boxes;
  const std::string missing = (Dir.Path() / "missing.xml").string();
  Put(u"FLivingBr", TVariant::FromUtf8(missing));
  try {
    CallMethod(Control.Get(), u"Start");
    ADD_FAILURE() << "Start succeeded without a configuration";
  } catch (const EComError& e) {
    EXPECT_TRUE(Failed(e.Code()));
    EXPECT_NE(std::string(e.what()).find(kConfigFileFailed), std::string::npos) << e.what();
    // The error's text names both the fixed message and the missing path.
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  ASSERT_EQ(boxes.Messages.size(), 1u);
  EXPECT_EQ(boxes.Messages[0].Text, kConfigFileFailed);
  EXPECT_EQ(boxes.Messages[0].Caption, "infomation");
  EXPECT_EQ(boxes.Messages[0].Buttons, TMsgButtons::Ok);
  EXPECT_EQ(SessionState, ssStopped);
  // MediaPlayers64 stays empty: the failed Start created no player there.
  EXPECT_TRUE(Factory->MediaPlayers64().empty());

  // A readable file whose item stops at a2 also fails Start and leaves the session stopped.
  Put(u"FLivingBr", TVariant::FromUtf8(Dir.Write("LivingBr.xml", "<l><i a0='' a1='' a2=''/></l>").string()));
  try {
    CallMethod(Control.Get(), u"Start");
    ADD_FAILURE() << "Start succeeded";
  } catch (const EComError& e) {
    EXPECT_TRUE(Failed(e.Code()));
  }
  EXPECT_EQ(SessionState, ssStopped);
}

TEST_F(TovikControlTest, PagesOfTheScreenAreShownInTheFormsWebView) {
  // The single web page exists as soon as the control does, with the form's WebBrowser widget as
  // its parent.
  ASSERT_EQ(Factory->WebPages().size(), 1u);
  TFakeWebPage* page = Factory->WebPages()[0];
  EXPECT_EQ(page->Parent, Child("WebBrowser"));
  for (const char* type : {"HTML", "PIC", "URL"}) {
    CurrentResourceType.Set(type);
    CurrentResourceUrl.Set(std::string("http://teacher/") + type + ".htm");
    // PostShowResource only posts an event; sendPostedEvents delivers it now, so the navigation
    // can be checked on the next line.
    PostShowResource();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page->Location, std::string("http://teacher/") + type + ".htm");
    EXPECT_FALSE(Child("PanelWebBrowser")->isHidden());
  }
  // The session's own navigations reach the same view: stopping a live session blanks it.
  Put(u"FLivingBr",
      TVariant::FromUtf8(
          Dir.Write("LivingBr.xml", "<l><i a0='' a1='' a2='' a3='' a4='m.wmv' a5='' a6=''/></l>").string()));
  Put(u"mode", int32_t(0));
  CallMethod(Control.Get(), u"Start");
  ASSERT_EQ(SessionState, ssLive);
  CallMethod(Control.Get(), u"Stop");
  EXPECT_EQ(page->Location, "about:blank");
}

// With no factory installed, creating a control runs the creation hook, and the form's web page
// then comes from the factory the hook installed. The second creation finds that factory still in
// place and does not run the hook. Both are cleared at the end so later tests start without them.
TEST(TovikControlCreation, BringsUpItsOwnComponentsWhenTheHostHasNone) {
  SetComponentFactory(nullptr);
  auto fakes = std::make_shared<TFakeComponentFactory>();
  int hooked = 0;
  SetControlCreationHook([&] {
    ++hooked;
    SetComponentFactory(fakes);
  });
  auto make = [] {
    void* out = nullptr;
    EXPECT_EQ(TovikProjServer().GetClassObject(CLSID_Tovik, IID_IClassFactory, &out), S_OK);
    // Attach takes over the returned reference without adding one, so no Release follows, unlike
    // in the fixture's Create.
    auto factory = TComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(out));
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), S_OK);
    return TComPtr<IDispatch>::Attach(static_cast<IDispatch*>(object));
  };
  {
    auto control = make();
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(fakes->WebPages().size(), 1u);  // the form's web view came from the library's components
  }
  {
    auto control = make();  // a host's own components are kept
    EXPECT_EQ(hooked, 1);
  }
  SetControlCreationHook(nullptr);
  SetComponentFactory(nullptr);
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

using namespace lecture;

// Records the events it receives; answers a key press with a key of its own.
class TRecordingSink final : public TRefCounted, public IDispatch {
 public:
  // Answers IUnknown, IDispatch and the control's event interface with the same IDispatch pointer,
  // adding a reference; any other interface is refused.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_ITovikEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  LECTURE_REFCOUNT_IMPL
  HRESULT GetTypeInfo(const TTypeInfo** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Records every DISPID it is invoked with, whatever the event.
  HRESULT Invoke(DISPID id, std::uint16_t, std::vector<TVariant>& args, TVariant*, RExcepInfo*) override {
    Events.push_back(id);
    // The arguments arrive by reference, so writing 'Z' into the first one is how the sink answers
    // a key press; the control passes it back into the caller's key.
    if (id == dispid::OnKeyPress && !args.empty()) {
      Keys.push_back(args[0].AsShort());
      args[0] = TVariant(int16_t('Z'));
    }
    return S_OK;
  }
  std::vector<DISPID> Events;
  std::vector<int16_t> Keys;
};

TEST(TovikControlEvents, ReachTheConnectedSinkOnly) {
  auto server = &TovikProjServer();
  void* out = nullptr;
  ASSERT_EQ(server->GetClassObject(CLSID_Tovik, IID_IClassFactory, &out), S_OK);
  // Same ownership pattern as the fixture's Create: wrap the pointer, then release the extra
  // reference.
  TComPtr<IClassFactory> factory(static_cast<IClassFactory*>(out));
  factory->Release();
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), S_OK);
  TComPtr<IDispatch> control(static_cast<IDispatch*>(object));
  control->Release();
  void* w = nullptr;
  control.As<IWidgetControl>(IID_IWidgetControl)->GetWidget(&w);
  // The widget behind GetWidget is the control's TTovik, whose OnKeyPress the test calls directly
  // with a key it can change.
  auto* form = static_cast<TTovik*>(static_cast<QWidget*>(w));

  int16_t key = 'a';
  form->OnKeyPress(key);  // nobody listens yet
  EXPECT_EQ(key, 'a');

  auto sink = MakeComObject<TRecordingSink>();
  auto container = control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
  ASSERT_TRUE(container);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_ITovikEvents, &point), S_OK);
  std::uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 300), QPointF(500, 300), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 300), QPointF(500, 300), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // A press and release at one point produce a single OnClick; the expected list shows that no
  // other event from them reaches the sink.
  QCoreApplication::sendEvent(form, &press);
  QCoreApplication::sendEvent(form, &release);
  form->OnKeyPress(key);
  EXPECT_EQ(key, 'Z');  // the sink's answer replaces the character
  EXPECT_EQ(sink->Keys, std::vector<int16_t>{'a'});
  EXPECT_EQ(sink->Events, (std::vector<DISPID>{dispid::OnClick, dispid::OnKeyPress}));
  // Unadvise ends the connection, and the reference FindConnectionPoint returned with the point is
  // given back.
  point->Unadvise(cookie);
  point->Release();
}

}  // namespace
}  // namespace tovik
