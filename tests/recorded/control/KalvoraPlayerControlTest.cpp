// The KalvoraPlayer control through its dispatch interface: opening, transport, tabs, events,
// form properties, the about box and the type library.
#include "tests/recorded/control/KalvoraControlFixture.h"

LECTURE_QT_TEST_APPLICATION();

namespace kalvora {
namespace test {
namespace {

// With nothing opened, only the transport calls fail. Every other member answers with defaults or
// quietly accepts its input.
TEST_F(KalvoraPlayerControlTest, BeforeAnyOpeningTransportFailsAndTheRestIsQuiet) {
  EXPECT_EQ(Get(u"Length"), TVariant(0));
  struct RCase {
    const char* Name;
    std::function<void()> Call;
  };
  const RCase failing[] = {
      {"Play", [&] { Call(u"Play"); }},
      {"Pause", [&] { Call(u"Pause"); }},
      {"Stop", [&] { Call(u"Stop"); }},
      {"Position get", [&] { Get(u"Position"); }},
      {"Position put", [&] { Put(u"Position", TVariant(1000)); }},
  };
  for (auto& c : failing) {
    SCOPED_TRACE(c.Name);
    std::string message;
    EXPECT_EQ(Fails(c.Call, &message), E_UNEXPECTED);
    // Each failing call must carry this text in its error message, as well as returning
    // E_UNEXPECTED.
    EXPECT_NE(message.find("no courseware is open"), std::string::npos) << message;
  }
  // Close on an empty control succeeds rather than failing like the transport calls.
  EXPECT_EQ(Fails([&] { Call(u"Close"); }), S_OK);
  EXPECT_EQ(Get(u"CourseWare"), TVariant(u""));
  EXPECT_EQ(Get(u"CoursewareSpec"),
            TVariant(TRecord{"CoursewareSpec", {TVariant(0), TVariant(u""), TVariant(u"")}}));
  EXPECT_EQ(Fails([&] {
              Call(u"ShowAccessories",
                   {TVariant(0), TVariant(1), TVariant(0), TVariant(1), TVariant(0), TVariant(1)});
            }),
            S_OK);
  // The six arguments to ShowAccessories leave the tabs at their defaults here: the settings tab
  // hidden and the other three shown.
  EXPECT_EQ(RecordedTabs(), (std::vector<bool>{true, false, true, true}));
  Put(u"ShowMode", TVariant(3));
  // Written as ShowMode and read back as showmode, so member names are matched without regard to
  // case.
  EXPECT_EQ(Get(u"showmode"), TVariant(3));
  EXPECT_EQ(Get(u"Caption"), TVariant(u"KalvoraPlayerForm"));
  // Either a page got no calls at all, or none of its calls set Navigate.
  for (auto* page : {FInfo, FExercises, FFaq}) EXPECT_TRUE(page->Calls.empty() || !page->Called("Navigate="));
}

TEST_F(KalvoraPlayerControlTest, ALocalCoursewareOpensWithItsAccessoriesAndUserData) {
  std::string path = WriteCourseware("c1/cw.kcw", "c1");
  FDir.Write("cw/c1/faq/index.htm", "<html></html>");
  // The three addresses are an absolute Windows path, a rooted path that does not exist, and a
  // backslashed path relative to the courseware folder.
  Call(u"SetAccessories",
       {TVariant(u"E:\\info\\a.htm"), TVariant(u"/missing/ex.htm"), TVariant(u"\\faq\\index.htm")});
  Put(u"CourseWare", TVariant::FromUtf8(path));

  EXPECT_EQ(Get(u"Length"), TVariant(LengthOf(path)));
  EXPECT_GT(Get(u"Length").AsLong(), 0);
  // CourseWare reads back empty even after a successful put.
  EXPECT_EQ(Get(u"CourseWare"), TVariant(u""));
  EXPECT_EQ(Get(u"CoursewareSpec"),
            TVariant(TRecord{"CoursewareSpec", {TVariant(0), TVariant(u""), TVariant(u"")}}));
  // An address of another kind is shown as it stands; one beside the courseware only if it is there.
  EXPECT_EQ(FInfo->Location, "E:/info/a.htm");
  EXPECT_EQ(FExercises->Location, "");
  EXPECT_EQ(FFaq->Location, (FDir.Path() / "cw/c1/faq/index.htm").string());
  EXPECT_EQ(RecordedTabs(), (std::vector<bool>{true, false, true, true}));

  // The user-data file is made from the template, named by the courseware's identifier.
  ASSERT_TRUE(std::filesystem::exists(UserDataFile("c1")));
  // Reads the user-data file back with the player's own TUserData, so its format is checked by the
  // same code that writes it.
  TUserData data;
  data.FileName = UserDataFile("c1").string();
  data.Load();
  EXPECT_TRUE(data.Marks.empty());
  EXPECT_TRUE(data.NoteLines.empty());

  // Accessory addresses set now wait for the next opening.
  Call(u"SetAccessories", {TVariant(u"http://other/info.htm"), TVariant(u""), TVariant(u"")});
  EXPECT_EQ(FInfo->Location, "E:/info/a.htm");
  Put(u"CourseWare", TVariant::FromUtf8(path));
  EXPECT_EQ(FInfo->Location, "http://other/info.htm");
  EXPECT_EQ(FFaq->Location, (FDir.Path() / "cw/c1/faq/index.htm").string())
      << "an empty address keeps the page";
}

// Virtual time moves only through FScheduler.Advance, so every expected position below is exact.
TEST_F(KalvoraPlayerControlTest, TransportReachesTheMasterPlayer) {
  std::string path = WriteCourseware("t.kcw", "t1");
  Put(u"CourseWare", TVariant::FromUtf8(path));
  EXPECT_EQ(Get(u"Position"), TVariant(0));
  Call(u"Play");
  FScheduler.Advance(1000);
  // The first page is shown 1 ms after Play and the clock starts from it.
  const std::int32_t playing = Get(u"Position").AsLong();
  // 1000 ms advanced minus the 1 ms before the first page gives 999.
  EXPECT_EQ(playing, 999);
  Call(u"Pause");
  FScheduler.Advance(1000);
  // While paused, a further 1000 ms leaves the position unchanged.
  EXPECT_EQ(Get(u"Position"), TVariant(playing));
  Call(u"Play");
  FScheduler.Advance(500);
  EXPECT_EQ(Get(u"Position"), TVariant(playing + 500));
  // A seek while playing: 2500 plus the next 100 ms gives 2600.
  Put(u"Position", TVariant(2500));
  EXPECT_EQ(Get(u"Position"), TVariant(2500));
  FScheduler.Advance(100);
  EXPECT_EQ(Get(u"Position"), TVariant(2600));
  Call(u"Stop");
  // Stop rewinds to 0, and further time does not move the position.
  EXPECT_EQ(Get(u"Position"), TVariant(0));
  FScheduler.Advance(1000);
  EXPECT_EQ(Get(u"Position"), TVariant(0));

  std::int32_t length = Get(u"Length").AsLong();
  EXPECT_GT(length, 0);
  Call(u"Close");
  // Close returns the control to the state of the first test: Length is 0 and transport fails.
  EXPECT_EQ(Get(u"Length"), TVariant(0));
  EXPECT_EQ(Fails([&] { Call(u"Play"); }), E_UNEXPECTED);
  EXPECT_EQ(Fails([&] { Get(u"Position"); }), E_UNEXPECTED);
  // Computed anew after the next opening.
  Put(u"CourseWare", TVariant::FromUtf8(path));
  EXPECT_EQ(Get(u"Length"), TVariant(length));
}

TEST_F(KalvoraPlayerControlTest, AnHttpCoursewareOpensFromTheServer) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/lessons/c2/cw.dat", Container("c2"));
  Call(u"SetAccessories",
       {TVariant(u"/info.htm"), TVariant(u"\\ex\\1.htm"), TVariant(u"http://elsewhere/faq.htm")});
  Call(u"SetHttpCourseware",
       {TVariant::FromUtf8(server.Url("/lessons/c2/cw.dat")), TVariant(u"mms://media/c2")});
  EXPECT_GT(Get(u"Length").AsLong(), 0);
  EXPECT_EQ(FInfo->Location, server.Url("/lessons/c2/info.htm"));
  EXPECT_EQ(FExercises->Location, server.Url("/lessons/c2/ex/1.htm"));
  EXPECT_EQ(FFaq->Location, "http://elsewhere/faq.htm");
  EXPECT_TRUE(std::filesystem::exists(UserDataFile("c2")));

  // The record member opens the same way; its type travels as its low byte.
  server.SetBody("/c3.dat", Container("c3"));
  // The record's name is empty, and its first field, 0x101, has the low byte 0x01.
  Put(u"CoursewareSpec",
      TVariant(TRecord{"", {TVariant(0x101), TVariant::FromUtf8(server.Url("/c3.dat")), TVariant(u"")}}));
  EXPECT_TRUE(std::filesystem::exists(UserDataFile("c3")));
}

// The identifier is the courseware's: one that tries to leave the user-data folder gets a digest
// name inside it, and nothing is written anywhere else.
TEST_F(KalvoraPlayerControlTest, AnIdentifierThatTriesToLeaveTheFolderStaysInside) {
  const std::filesystem::path folder = FDir.Path() / "docs/Brannok/Kalvora";
  // One file, evil.kcw, is rewritten for each identifier. Each identifier must yield a regular
  // file named by the player's UserDataFileName, directly in the folder.
  for (std::string id : {"../../escaped", "../Kalvora2", "sub/dir", "/tmp/abs"}) {
    SCOPED_TRACE(id);
    Put(u"CourseWare", TVariant::FromUtf8(WriteCourseware("evil.kcw", id)));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / UserDataFileName(id)));
  }
  // Every regular file under the temporary directory must sit either in the user-data folder or
  // beside the coursewares in cw/.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FDir.Path())) {
    if (!entry.is_regular_file()) continue;
    const std::string where = entry.path().parent_path().string();
    EXPECT_TRUE(where == folder.string() || where == (FDir.Path() / "cw").string()) << entry.path();
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/abs.xml"));
}

TEST_F(KalvoraPlayerControlTest, TabsFollowTheKindOfOpening) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/live.dat", Container("live1"));
  server.SetBody("/cod.dat", Container("cod1"));
  std::string local = WriteCourseware("l.kcw", "local1");
  FDir.Write("cw/info.htm", "x");
  // "/info.htm" resolves beside the local courseware, in cw/, where the file exists.
  Call(u"SetAccessories", {TVariant(u"/info.htm"), TVariant(u""), TVariant(u"")});
  Put(u"CourseWare", TVariant::FromUtf8(local));
  const std::string localInfo = FInfo->Location;
  ASSERT_FALSE(localInfo.empty());

  struct RStep {
    const char* Name;
    std::function<void()> Open;
    std::vector<bool> Tabs;
    std::string Info;
  };
  // The steps run in order, and each one starts from the tabs the previous one left.
  const RStep steps[] = {
      {"live hides the index, bookmark and notepad tabs",
       [&] {
         Call(u"SetLiveCourseware", {TVariant::FromUtf8(server.Url("/live.dat")), TVariant(u"mms://live")});
       },
       {false, false, false, false},
       localInfo},
      {"on demand leaves them hidden",
       [&] {
         Call(u"SetHttpCourseware", {TVariant::FromUtf8(server.Url("/cod.dat")), TVariant(u"")});
       },
       {false, false, false, false},
       server.Url("/info.htm")},
      {"local shows them again",
       [&] { Put(u"CourseWare", TVariant::FromUtf8(local)); },
       {true, false, true, true},
       localInfo},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Open();
    EXPECT_EQ(RecordedTabs(), s.Tabs);
    EXPECT_EQ(FInfo->Location, s.Info);
  }
  // The live step used id live1, and no user-data file was made for it.
  EXPECT_FALSE(std::filesystem::exists(UserDataFile("live1"))) << "a live courseware has no user data";
}

TEST_F(KalvoraPlayerControlTest, AFailedOpeningLeavesNoCoursewareAndTheTabsAsTheyWere) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/live.dat", Container("live2"));
  server.SetAnswer("/gone.dat", lecture::test::RHttpAnswer(404, "not here"));
  server.SetBody("/damaged.dat", "this is no courseware");
  std::string good = WriteCourseware("g.kcw", "g1");
  Call(u"SetLiveCourseware", {TVariant::FromUtf8(server.Url("/live.dat")), TVariant(u"")});
  Call(u"SetAccessories", {TVariant(u"http://x/info.htm"), TVariant(u""), TVariant(u"")});

  struct RCase {
    const char* Name;
    std::function<void()> Open;
  };
  const RCase cases[] = {
      {"missing file",
       [&] { Put(u"CourseWare", TVariant::FromUtf8((FDir.Path() / "nothing.kcw").string())); }},
      {"HTTP 404",
       [&] {
         Call(u"SetHttpCourseware", {TVariant::FromUtf8(server.Url("/gone.dat")), TVariant(u"")});
       }},
      {"damaged container",
       [&] {
         Call(u"SetHttpCourseware", {TVariant::FromUtf8(server.Url("/damaged.dat")), TVariant(u"")});
       }},
      {"unknown transfer type",
       [&] {
         // Transfer type 7 is paired with a courseware path that opens fine in the other cases.
         Put(u"CoursewareSpec",
             TVariant(TRecord{"", {TVariant(7), TVariant::FromUtf8(good), TVariant(u"")}}));
       }},
  };
  // Each case first opens the good courseware and then goes live, so it starts with all four tabs
  // hidden and a known info page.
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Put(u"CourseWare", TVariant::FromUtf8(good));
    Call(u"SetLiveCourseware", {TVariant::FromUtf8(server.Url("/live.dat")), TVariant(u"")});
    ASSERT_EQ(RecordedTabs(), (std::vector<bool>{false, false, false, false}));
    const std::string info = FInfo->Location;
    const std::size_t navigations = FInfo->Calls.size();
    std::string message;
    HRESULT hr = Fails(c.Open, &message);
    // Either code is accepted, but the failure must carry a message.
    EXPECT_TRUE(hr == E_UNEXPECTED || hr == E_INVALIDARG) << FormatHResult(hr);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(RecordedTabs(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(FInfo->Location, info) << "no accessory page was shown";
    // The count of calls on the info page is unchanged, so no navigation was attempted either.
    EXPECT_EQ(FInfo->Calls.size(), navigations);
    // The closed-state checks apply only to E_UNEXPECTED; for E_INVALIDARG the test makes no claim
    // about what is still open.
    if (hr == E_UNEXPECTED) {
      EXPECT_EQ(Get(u"Length"), TVariant(0));
      EXPECT_EQ(Fails([&] { Get(u"Position"); }), E_UNEXPECTED) << "no courseware is open";
    }
  }
}

TEST_F(KalvoraPlayerControlTest, EachCoursewareShowsOnlyItsOwnMarksAndNote) {
  std::string first = WriteCourseware("a.kcw", "withmarks");
  std::string second = WriteCourseware("b.kcw", "fresh");
  std::filesystem::create_directories(UserDataFile("withmarks").parent_path());
  // The two mark times are written in different forms, one with milliseconds and one with unpadded
  // fields, and the note's lines end in CR LF.
  std::ofstream(UserDataFile("withmarks"))
      << "<keluserdata ver=\"2.0\"><user_mark><mark time=\"00:01:05.500\" text=\"one\"/>"
         "<mark time=\"1:5:30\" text=\"two\"/></user_mark><user_note note=\"line a&#13;&#10;line "
         "b&#13;&#10;\"/>"
         "</keluserdata>";
  Put(u"CourseWare", TVariant::FromUtf8(first));
  // Both times show as hh:mm:ss: the milliseconds are dropped and the single-digit fields are
  // padded.
  EXPECT_EQ(MarkRows(), (std::vector<std::string>{"00:01:05 one", "01:05:30 two"}));
  // The CR LF pairs become newlines, and the trailing line break is gone.
  EXPECT_EQ(Note(), "line a\nline b");

  Put(u"CourseWare", TVariant::FromUtf8(second));
  EXPECT_TRUE(MarkRows().empty());
  EXPECT_EQ(Note(), "");
  TUserData data;
  data.FileName = UserDataFile("fresh").string();
  data.Load();
  // The second courseware gets a fresh file from the template, not a copy of the first one's data.
  EXPECT_TRUE(data.Marks.empty()) << "the new file holds none of the first courseware's marks";
  EXPECT_TRUE(data.NoteLines.empty());
  // The first file is untouched.
  data.FileName = UserDataFile("withmarks").string();
  data.Load();
  EXPECT_EQ(data.Marks.size(), 2u);
}

TEST_F(KalvoraPlayerControlTest, AUserDataFileThatCannotBeReadFailsTheOpeningButKeepsTheCourseware) {
  std::string path = WriteCourseware("u.kcw", "badmarks");
  std::filesystem::create_directories(UserDataFile("badmarks").parent_path());
  // The mark's time has two fields, where the readable file in the previous test uses three.
  const std::string content =
      "<keluserdata><user_mark><mark time=\"12:30\" text=\"x\"/></user_mark><user_note "
      "note=\"\"/></keluserdata>";
  std::ofstream(UserDataFile("badmarks")) << content;
  // The put reports failure even though the courseware itself loaded.
  EXPECT_EQ(Fails([&] { Put(u"CourseWare", TVariant::FromUtf8(path)); }), E_UNEXPECTED);
  EXPECT_GT(Get(u"Length").AsLong(), 0) << "the courseware stays open";
  std::ifstream in(UserDataFile("badmarks"));
  // The unreadable file is left byte for byte as it was written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

TEST_F(KalvoraPlayerControlTest, EventsReachTheConnectedSink) {
  // The sink records each event's DISPID and arguments in Events, and may change the arguments
  // through OnEvent.
  auto sink = MakeComObject<TRecordingSink>();
  std::uint32_t cookie = ConnectEvents(FControl.Get(), EventsIid, static_cast<IDispatch*>(sink.Get()));
  auto only = [&](DISPID id) {
    std::vector<TRecordingSink::REvent> found;
    for (auto& e : sink->Events)
      if (e.Id == id) found.push_back(e);
    return found;
  };
  Click();
  // A click is counted under DISPID 202.
  EXPECT_EQ(only(202).size(), 1u) << "OnClick";

  // OnKeyPress: the character goes out, and 0 left in it swallows the key.
  sink->OnEvent = [](DISPID id, std::vector<TVariant>& args) {
    // For DISPID 207, the sink writes 0 into the first argument.
    if (id == 207) args[0] = TVariant(std::int16_t(0));
  };
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(FForm, &key);
  ASSERT_EQ(only(207).size(), 1u);
  // The recorded argument is the character as sent, 'a', and accepting the key shows that the 0
  // written back was honoured.
  EXPECT_EQ(only(207)[0].Args, std::vector<TVariant>{TVariant(std::int16_t('a'))});
  EXPECT_TRUE(key.isAccepted());
  EXPECT_TRUE(only(203).empty()) << "OnCreate has passed before a sink can connect";

  DisconnectEvents(FControl.Get(), EventsIid, cookie);
  Click();
  // After DisconnectEvents with the cookie, a second click adds nothing to the record.
  EXPECT_EQ(only(202).size(), 1u) << "nothing after the sink went";

  // OnDestroy ends the control's life while a sink is connected.
  ConnectEvents(FControl.Get(), EventsIid, static_cast<IDispatch*>(sink.Get()));
  FControl.Reset();
  // Releasing the control while a sink is connected delivers DISPID 205 exactly once.
  EXPECT_EQ(only(205).size(), 1u);
}

TEST_F(KalvoraPlayerControlTest, AHostMayLetGoInsideAnEvent) {
  auto sink = MakeComObject<TRecordingSink>();
  ConnectEvents(FControl.Get(), EventsIid, static_cast<IDispatch*>(sink.Get()));
  sink->OnEvent = [this](DISPID id, std::vector<TVariant>&) {
    // The sink releases the last host reference in the middle of the click's event.
    if (id == 202) FControl.Reset();
  };
  QPointer<QWidget> form = FForm;
  Click();
  EXPECT_FALSE(FControl);
  // Runs pending deferred deletions. The QPointer then shows the form was deleted through
  // deleteLater rather than destroyed inside the event.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(KalvoraPlayerControlTest, FormPropertiesPassThrough) {
  struct RCase {
    const char16_t* Name;
    TVariant Initial;
    TVariant Set;
  };
  const RCase cases[] = {
      {u"AutoScroll", TVariant(false), TVariant(true)},
      {u"AutoSize", TVariant(false), TVariant(true)},
      {u"AxBorderStyle", TVariant(1), TVariant(3)},
      {u"Caption", TVariant(u"KalvoraPlayerForm"), TVariant(u"讲义 player")},
      {u"Color", TVariant(std::int32_t(0x8000000F)), TVariant(0x00336699)},
      {u"KeyPreview", TVariant(false), TVariant(true)},
      {u"PixelsPerInch", TVariant(96), TVariant(120)},
      {u"PrintScale", TVariant(1), TVariant(2)},
      {u"Scaled", TVariant(true), TVariant(false)},
      {u"DropTarget", TVariant(false), TVariant(true)},
      {u"HelpFile", TVariant(u""), TVariant(u"help.chm")},
      {u"ScreenSnap", TVariant(false), TVariant(true)},
      {u"SnapBuffer", TVariant(10), TVariant(4)},
      {u"DoubleBuffered", TVariant(false), TVariant(true)},
      {u"Enabled", TVariant(true), TVariant(false)},
  };
  // Each property must read its initial value, then read back exactly the value put.
  for (auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Name));
    EXPECT_EQ(Get(c.Name), c.Initial);
    Put(c.Name, c.Set);
    EXPECT_EQ(Get(c.Name), c.Set);
  }
  // The Caption and Enabled puts reach the Qt widget itself, not just the stored property.
  EXPECT_EQ(FForm->windowTitle().toStdString(), "讲义 player");
  EXPECT_FALSE(FForm->isEnabled());
  EXPECT_EQ(Get(u"AlignDisabled"), TVariant(false));
  EXPECT_EQ(Get(u"VisibleDockClientCount"), TVariant(0));
  // An out-of-range border style is rejected, and a name the control lacks is reported as not
  // found.
  EXPECT_EQ(Fails([&] { Put(u"AxBorderStyle", TVariant(9)); }), E_INVALIDARG);
  EXPECT_EQ(Fails([&] { Put(u"Active", TVariant(true)); }), DISP_E_MEMBERNOTFOUND);

  // The font object hands changes on to the form, and a font put copies another font.
  auto font = Get(u"Font").AsObject().As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(font);
  PutProperty(font.Get(), u"Size", TVariant(13.0));
  PutProperty(font.Get(), u"Bold", TVariant(true));
  // The font object is live: changes made through it show on the form immediately.
  EXPECT_EQ(FForm->font().pointSizeF(), 13.0);
  EXPECT_TRUE(FForm->font().bold());
  auto again = Get(u"Font").AsObject().As<IDispatch>(IID_IDispatch);
  EXPECT_EQ(GetProperty(again.Get(), u"Size"), TVariant(13.0));
  PutProperty(font.Get(), u"Size", TVariant(9.0));
  Put(u"Font", TVariant(TComPtr<IUnknown>(again.Get()), true));
  // Through font, the size was last set to 9. The form ends at again's 13, so the put takes its
  // values from the font it is given.
  EXPECT_EQ(FForm->font().pointSizeF(), 13.0);
}

TEST_F(KalvoraPlayerControlTest, AboutBoxReturnsOnlyWhenClosed) {
  struct RCase {
    const char* Name;
    std::function<void(QWidget*)> Close;
  };
  const RCase cases[] = {
      {"OK", [](QWidget* box) { box->findChild<QPushButton*>("OkBtn")->click(); }},
      {"Esc",
       [](QWidget* box) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(box, &esc);
       }},
      {"close box", [](QWidget* box) { box->close(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool closed = false;
    // AboutBox blocks in a modal loop. The zero-delay timer fires inside that loop, finds the box,
    // and closes it one of three ways.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      // An ASSERT here returns only from the lambda, not from the test.
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "About");
      c.Close(box);
      closed = true;
    });
    Call(u"AboutBox");
    // The box was closed from inside the call, and no modal widget remains once it returns.
    EXPECT_TRUE(closed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(KalvoraPlayerTypeLibTest, PrintsAsTheGoldenIdl) {
  const TTypeLib* lib = LoadComModule(Library).GetTypeLib();
  // The golden IDL is read from the source tree named by LECTURE_SOURCE_DIR.
  std::ifstream golden(std::string(std::getenv("LECTURE_SOURCE_DIR")) +
                       "/tests/recorded/control/KalvoraPlayer.idl");
  ASSERT_TRUE(golden);
  std::string expected(std::istreambuf_iterator<char>(golden), {});
  // The printed type library must match the golden text exactly, character for character.
  EXPECT_EQ(lib->ToIdl(), expected);
}

}  // namespace
}  // namespace test
}  // namespace kalvora
