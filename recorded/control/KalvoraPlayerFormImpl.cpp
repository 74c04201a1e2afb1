/*
 * Builds and runs the player form. CreateComponents lays out the video panel, the tabbed side
 * pages and the lecture panel. The constructor then hands those widgets to a view factory and to
 * the panel logic, and Initialize sizes them and creates the user-data, mark and lecture helpers.
 * Opening a courseware replaces the TKelPlayer, which draws through the view factory, and shows
 * the tabs and accessory pages that suit its transfer type. Mouse, key, paint and focus changes go
 * out to the host's event sink, and FFiring counts the events in progress.
 */
#include "recorded/control/KalvoraPlayerFormImpl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>

#include "common/com/ComError.h"
#include "common/platform/DocumentsFolder.h"
#include "common/platform/MessageBox.h"
#include "recorded/control/FormPanels.h"
#include "recorded/control/KalvoraPictures.h"
#include "recorded/control/KalvoraPlayerAbout.h"
#include "recorded/control/KalvoraPlayerTypeLib.h"
#include "recorded/control/KalvoraUserMarks.h"
#include "recorded/control/uFormAddUserMark.h"
#include "recorded/control/uFormLecture.h"
#include "recorded/model/KelBase.h"
#include "recorded/model/KelUtils.h"
#include "recorded/playback/ui/WidgetViews.h"

namespace kalvora {

using lecture::TAlign;
using lecture::TPanel;

namespace {

// The keyboard hook serves the first form made in the process.
TKalvoraPlayerForm* GFirstInstance = nullptr;

// Rounds with the current rounding mode, which by default goes half to even: 273.2 gives 273 and
// 2.5 gives 2.
int Round(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// Errors that leave a timer event, a posted message or a button's handler are shown the way the
// framework's default error box shows them, while any form is alive.
int GLiveForms = 0;

// Adds a full stop when the message's last byte sorts above '.', so "cannot open" becomes "cannot
// open." while a text ending in '.' or '!' is left as is. The title is the application's name, or
// KalvoraPlayer when it has none.
void ShowError(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  const QString title = QCoreApplication::applicationName();
  lecture::MessageBoxes().Show(text, title.isEmpty() ? "KalvoraPlayer" : title.toStdString(),
                               lecture::TMsgIcon::Error, lecture::TMsgButtons::Ok);
}

QWidget* Sheet(QTabWidget* pages, const char* name, const QString& caption) {
  auto* sheet = new QWidget;
  sheet->setObjectName(name);
  pages->addTab(sheet, caption);
  return sheet;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFixedSize(49, 19);
  return b;
}

// Buttons anchored to the bottom right of their parent, left to right.
void AnchorBottomRight(QWidget* parent, std::vector<QPushButton*> buttons) {
  // Walks the buttons from the last one leftwards with 4-pixel gaps. In a 300 by 200 sheet, three
  // 49-pixel buttons land at x 247, 194 and 141, all at y 177.
  lecture::SetConstrainedResize(parent, [parent, buttons] {
    int x = parent->width() - 4;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
      x -= (*it)->width();
      (*it)->move(x, parent->height() - (*it)->height() - 4);
      x -= 4;
    }
  });
}

}  // namespace

// The order matters. The widgets must exist before their pointers go into RViewForm, and the view
// factory receives pointers to the four click slots. FPanels needs the finished form,
// ConnectButtons needs FPanels, and Initialize runs last.
TKalvoraPlayerForm::TKalvoraPlayerForm(lecture::IScheduler& scheduler, lecture::IComponentFactory& components)
    : QFrame(nullptr), FScheduler(scheduler), FComponents(components) {
  setObjectName("KalvoraPlayerForm");
  setWindowTitle("KalvoraPlayerForm");
  resize(DesignedWidth, DesignedHeight);
  ApplyBorderStyle(FProperties.AxBorderStyle);
  setFocusPolicy(Qt::ClickFocus);
  CreateComponents();
  RViewForm parts;
  parts.PanelLecture = PanelLecture;
  parts.suiPanelVideo = suiPanelVideo;
  parts.suiTabSheetMark = suiTabSheetMark;
  parts.SizePanelVideo = SizePanelVideo;
  parts.suiButVideoFullScreen = suiButVideoFullScreen;
  parts.VideoFullScreenClick = &FVideoFullScreenClick;
  parts.LectureFullScreenClick = &FLectureFullScreenClick;
  parts.OriginSizeClick = &FOriginSizeClick;
  parts.StretchClick = &FStretchClick;
  parts.MaximizeVideo = [this] { FPanels->suiButMaxVideoClick(); };
  FViewFactory = std::make_unique<TWidgetViewFactory>(parts, RViewServices{&FComponents, &FScheduler});
  FPanels = std::make_unique<TFormPanels>(*this);
  ConnectButtons();
  ++GLiveForms;
  // Every form installs the same handler; Destroy removes it only when the last live form goes.
  FScheduler.SetExceptionHandler(ShowError);
  Initialize();
}

TKalvoraPlayerForm::~TKalvoraPlayerForm() {
  Destroy();
}

// Creates every child widget with its alignment. The numbers in the resize and move calls are
// starting sizes, some of which Initialize and the alignment code replace.
void TKalvoraPlayerForm::CreateComponents() {
  Panel1 = new TPanel(this, "Panel1");
  Panel1->resize(289, height());
  lecture::SetAlign(Panel1, TAlign::alLeft);

  suiPanelVideo =
      new TCaptionPanel(Panel1, "suiPanelVideo", QCoreApplication::translate("KalvoraPlayerForm", "视频"));
  suiPanelVideo->resize(289, 326);
  lecture::SetAlign(suiPanelVideo, TAlign::alTop);
  suiButVideoFullScreen = suiPanelVideo->AddCaptionButton("suiButVideoFullScreen", "<>", 69);
  suiButMinVideo = suiPanelVideo->AddCaptionButton("suiButMinVideo", "-", 44);
  suiButMinVideo->hide();
  suiButMaxVideo = suiPanelVideo->AddCaptionButton("suiButMaxVideo", "+", 44);
  suiButCloseVideo = suiPanelVideo->AddCaptionButton("suiButCloseVideo", "x", 19);
  suiButCloseVideo->hide();

  Splitter2 = new TSplitter(Panel1, "Splitter2", TAlign::alTop);

  suiPageControlInfo = new QTabWidget(Panel1);
  suiPageControlInfo->setObjectName("suiPageControlInfo");
  suiPageControlInfo->setContentsMargins(10, 0, 0, 0);
  suiPageControlInfo->setStyleSheet("QTabWidget::pane { background: white; }");
  lecture::SetAlign(suiPageControlInfo, TAlign::alClient);
  suiTabSheetMark =
      Sheet(suiPageControlInfo, "suiTabSheetMark", QCoreApplication::translate("KalvoraPlayerForm", "索引"));
  suiTabSheetSet =
      Sheet(suiPageControlInfo, "suiTabSheetSet", QCoreApplication::translate("KalvoraPlayerForm", "设置"));
  suiTabSheetUserMark = Sheet(suiPageControlInfo, "suiTabSheetUserMark",
                              QCoreApplication::translate("KalvoraPlayerForm", "书签"));
  suiTabSheetUserNote = Sheet(suiPageControlInfo, "suiTabSheetUserNote",
                              QCoreApplication::translate("KalvoraPlayerForm", "记事本"));
  suiTabSheetInfo = Sheet(suiPageControlInfo, "suiTabSheetInfo",
                          QCoreApplication::translate("KalvoraPlayerForm", "课程信息"));
  suiTabSheetExercises = Sheet(suiPageControlInfo, "suiTabSheetExercises",
                               QCoreApplication::translate("KalvoraPlayerForm", "习题"));
  suiTabSheetFaq = Sheet(suiPageControlInfo, "suiTabSheetFaq",
                         QCoreApplication::translate("KalvoraPlayerForm", "常见问题"));
  // The settings tab is built but hidden; its radio buttons still act through their click slots.
  suiPageControlInfo->setTabVisible(suiPageControlInfo->indexOf(suiTabSheetSet), false);
  suiPageControlInfo->setCurrentIndex(0);

  suiRadioGroup1 = new QGroupBox(QCoreApplication::translate("KalvoraPlayerForm", "讲义"), suiTabSheetSet);
  suiRadioGroup1->setObjectName("suiRadioGroup1");
  suiRadioGroup1->resize(suiTabSheetSet->width(), 89);
  lecture::SetAlign(suiRadioGroup1, TAlign::alTop);
  suiRBOriginSize =
      new QRadioButton(QCoreApplication::translate("KalvoraPlayerForm", "原始大小"), suiRadioGroup1);
  suiRBOriginSize->setObjectName("suiRBOriginSize");
  suiRBOriginSize->move(12, 24);
  suiRBStretch =
      new QRadioButton(QCoreApplication::translate("KalvoraPlayerForm", "适应窗口"), suiRadioGroup1);
  suiRBStretch->setObjectName("suiRBStretch");
  suiRBStretch->move(12, 52);
  suiRBStretch->setChecked(true);

  // A two-column list, time then title, with whole-row single selection and no editing or sorting,
  // so rows stay in the order they are added.
  ListViewUserMark = new QTreeWidget(suiTabSheetUserMark);
  ListViewUserMark->setObjectName("ListViewUserMark");
  ListViewUserMark->setColumnCount(2);
  ListViewUserMark->setHeaderLabels({QCoreApplication::translate("KalvoraPlayerForm", "时间"),
                                     QCoreApplication::translate("KalvoraPlayerForm", "标题")});
  ListViewUserMark->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  ListViewUserMark->setColumnWidth(0, 60);
  ListViewUserMark->header()->setStretchLastSection(false);
  ListViewUserMark->setRootIsDecorated(false);
  ListViewUserMark->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewUserMark->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewUserMark->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewUserMark->setSortingEnabled(false);
  ListViewUserMark->setStyleSheet("QTreeWidget { background: #dbdbdb; }");
  ListViewUserMark->resize(suiTabSheetUserMark->width(), 240);
  lecture::SetAlign(ListViewUserMark, TAlign::alTop);
  // The title column follows the client width, which is known once the list has laid it out.
  ListViewUserMark->viewport()->installEventFilter(this);
  suiButtonAddUserMark = Button(suiTabSheetUserMark, "suiButtonAddUserMark",
                                QCoreApplication::translate("KalvoraPlayerForm", "添加"));
  suiButModifyUserMark = Button(suiTabSheetUserMark, "suiButModifyUserMark",
                                QCoreApplication::translate("KalvoraPlayerForm", "修改"));
  suiButtonRemoveUserMark = Button(suiTabSheetUserMark, "suiButtonRemoveUserMark",
                                   QCoreApplication::translate("KalvoraPlayerForm", "删除"));
  AnchorBottomRight(suiTabSheetUserMark,
                    {suiButtonAddUserMark, suiButModifyUserMark, suiButtonRemoveUserMark});

  RichEditNote = new QTextEdit(suiTabSheetUserNote);
  RichEditNote->setObjectName("RichEditNote");
  RichEditNote->setAcceptRichText(false);
  RichEditNote->setStyleSheet("QTextEdit { background: #ffffe1; }");
  RichEditNote->resize(suiTabSheetUserNote->width(), 261);
  lecture::SetAlign(RichEditNote, TAlign::alTop);
  suiButtonSaveNote = Button(suiTabSheetUserNote, "suiButtonSaveNote",
                             QCoreApplication::translate("KalvoraPlayerForm", "保存"));
  suiButtonCancelNote = Button(suiTabSheetUserNote, "suiButtonCancelNote",
                               QCoreApplication::translate("KalvoraPlayerForm", "取消"));
  AnchorBottomRight(suiTabSheetUserNote, {suiButtonSaveNote, suiButtonCancelNote});

  // The course-info tab: the page above a bottom bar of a line and the maker's strip.
  About = new TPanel(suiTabSheetInfo, "About");
  About->SetColor(Qt::white);
  About->resize(suiTabSheetInfo->width(), 25);
  lecture::SetAlign(About, TAlign::alBottom);
  Bevel1 = new QFrame(suiTabSheetInfo);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->resize(suiTabSheetInfo->width(), 2);
  lecture::SetAlign(Bevel1, TAlign::alBottom);
  ImageLogo = new QLabel(About);
  ImageLogo->setObjectName("ImageLogo");
  ImageLogo->setGeometry(24, 0, 25, 25);
  ImageLogo->setScaledContents(true);
  ImageLogo->setPixmap(MakerLogo(25));
  ImageLogo->setCursor(Qt::PointingHandCursor);
  suiURLLabelMaker = new TURLLabel("Brannok", About);
  suiURLLabelMaker->setObjectName("suiURLLabelMaker");
  suiURLLabelMaker->setGeometry(56, 8, 129, 13);
  suiURLLabelMaker->SetURL(KALVORAPLAYER_MAKER_URL);
  // The library's own version, as the build made it.
  RzVersionInfoStatus1 = new QLabel(QString("ver %1").arg(KALVORAPLAYER_VERSION), About);
  RzVersionInfoStatus1->setObjectName("RzVersionInfoStatus1");
  RzVersionInfoStatus1->setStyleSheet("color: black");
  RzVersionInfoStatus1->move(192, 3);
  RzVersionInfoStatus1->adjustSize();
  // The course-info, exercises and FAQ tabs each get a white host panel filling the sheet and a
  // web page from the component factory.
  CreateAccessoryTab(suiTabSheetInfo, WebBrowserInfoHost, WebBrowserInfo, "WebBrowserInfo");
  CreateAccessoryTab(suiTabSheetExercises, WebBrowserExercisesHost, WebBrowserExercises,
                     "WebBrowserExercises");
  CreateAccessoryTab(suiTabSheetFaq, WebBrowserFaqHost, WebBrowserFaq, "WebBrowserFaq");

  Splitter1 = new TSplitter(this, "Splitter1", TAlign::alLeft);

  suiPanelLecture =
      new TCaptionPanel(this, "suiPanelLecture", QCoreApplication::translate("KalvoraPlayerForm", "讲义"));
  lecture::SetAlign(suiPanelLecture, TAlign::alClient);
  suiButLectureFullScreen = suiPanelLecture->AddCaptionButton("suiButLectureFullScreen", "<>", 56);
  suiButMinPic = suiPanelLecture->AddCaptionButton("suiButMinPic", "-", 31);
  suiButMinPic->hide();
  suiButMaxPic = suiPanelLecture->AddCaptionButton("suiButMaxPic", "+", 31);

  // The caption bars' buttons show signs; screen readers say what each does.
  for (auto [button, does] :
       {std::pair{suiButVideoFullScreen, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "视频全屏")},
        {suiButMinVideo, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "还原视频")},
        {suiButMaxVideo, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "视频最大化")},
        {suiButCloseVideo, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "关闭视频")},
        {suiButLectureFullScreen, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "讲义全屏")},
        {suiButMinPic, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "还原讲义")},
        {suiButMaxPic, QT_TRANSLATE_NOOP("KalvoraPlayerForm", "讲义最大化")}})
    button->setAccessibleName(QCoreApplication::translate("KalvoraPlayerForm", does));
  // The list and the note editor take their tab's caption as their accessible name, so they follow
  // the translation.
  ListViewUserMark->setAccessibleName(
      suiPageControlInfo->tabText(suiPageControlInfo->indexOf(suiTabSheetUserMark)));
  RichEditNote->setAccessibleName(
      suiPageControlInfo->tabText(suiPageControlInfo->indexOf(suiTabSheetUserNote)));

  PanelLecture = new TPanel(suiPanelLecture, "PanelLecture");
  PanelLecture->SetColor(Qt::white);
  lecture::SetAlign(PanelLecture, TAlign::alClient);
  SizePanelVideo = new TSizePanel(PanelLecture, "SizePanelVideo");
  SizePanelVideo->SetColor(QColor(0x99, 0xb4, 0xd1));
  SizePanelVideo->setGeometry(8, 391, 217, 201);
  SizePanelVideo->hide();
  SizePanelVideo->OnResize = [this] { SizePanelVideoResize(); };
}

// Clicks are not handled inside Qt's signal. The handler is passed to the scheduler's Dispatch,
// and the scheduler's exception handler shows errors that leave a button's handler.
void TKalvoraPlayerForm::OnClick(QAbstractButton* button, std::function<void()> handler) {
  connect(button, &QAbstractButton::clicked, this,
          [this, handler = std::move(handler)] { FScheduler.Dispatch(handler); });
}

void TKalvoraPlayerForm::ConnectButtons() {
  OnClick(suiButMaxVideo, [this] { FPanels->suiButMaxVideoClick(); });
  OnClick(suiButMinVideo, [this] { FPanels->suiButMinVideoClick(); });
  OnClick(suiButCloseVideo, [this] { FPanels->suiButCloseVideoClick(); });
  OnClick(suiButMaxPic, [this] { FPanels->suiButMaxPicClick(); });
  OnClick(suiButMinPic, [this] { FPanels->suiButMinPicClick(); });
  // The lecture full-screen slot gets a default here; the other three slots are left to the view
  // factory, which received pointers to them.
  FLectureFullScreenClick = [this] { suiButLectureFullScreenClick(); };
  // The slots' handlers are copied for the call: a handler may replace them (a courseware closing).
  auto slot = [this](QAbstractButton* button, TClickSlot& handler) {
    // The slot is captured by reference and read at click time, so a handler assigned later is the
    // one that runs; an empty slot makes the click do nothing.
    OnClick(button, [&handler] {
      if (TClickSlot run = handler) run();
    });
  };
  slot(suiButLectureFullScreen, FLectureFullScreenClick);
  slot(suiButVideoFullScreen, FVideoFullScreenClick);
  slot(suiRBOriginSize, FOriginSizeClick);
  slot(suiRBStretch, FStretchClick);
}

// ShowAccessoryPages skips a null page, so a factory that returns none only leaves that tab
// without a page.
void TKalvoraPlayerForm::CreateAccessoryTab(QWidget* sheet, TPanel*& host,
                                            std::unique_ptr<lecture::IWebPage>& page, const char* name) {
  host = new TPanel(sheet, QString(name) + "Host");
  host->SetColor(Qt::white);
  lecture::SetAlign(host, TAlign::alClient);
  page = FComponents.CreateWebPage(static_cast<lecture::THostWindow>(host));
}

void TKalvoraPlayerForm::Initialize() {
  // Clicks, key presses, painting and activation reach the host through the overridden handlers
  // and the focus watch below.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
  // Only a form made while GFirstInstance is empty becomes the first instance and gets the
  // keyboard hook flag; Destroy frees the slot again.
  if (!GFirstInstance) {
    GFirstInstance = this;
    FKeyboardHook = true;
  }
  FFormLecture = std::make_unique<TFormLecture>();
  FFormLecture->AttachPanel(PanelLecture);
  FFormLecture->SetVideoPanel(suiPanelVideo);
  FFormLecture->OnClose = [this] { FPanels->LeaveFullScreen(); };
  FPanels->InstallKeyboardHook();
  // The lecture form's floating video panel is a square one fifth of the screen width, plus a
  // 19-pixel caption, placed 10 pixels from the bottom-left. On a 1920 by 1080 screen it is 384 by
  // 403 at y 667.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect s = screen->geometry();
    int w = Round(0.2 * s.width());
    FFormLecture->SizePanelVideo->setGeometry(10, s.height() - (w + 19) - 10, w, w + 19);
  }
  // The left column takes 30 percent of the form, and the video area below its caption is made
  // square.
  Panel1->resize(Round(0.3 * width()), Panel1->height());
  suiPanelVideo->resize(suiPanelVideo->width(), suiPanelVideo->width() + TCaptionPanel::CaptionHeight);
  // The in-page video panel is sized the same way from 30 percent of the lecture panel's width and
  // placed 10 pixels above the panel's bottom.
  int w = Round(0.3 * PanelLecture->width());
  int h = w + TCaptionPanel::CaptionHeight;
  SizePanelVideo->setGeometry(10, PanelLecture->contentsRect().height() - h - 10, w, h);
  ListViewUserMarkResize();
  // FUserData is made here and Destroy tests it, so Destroy does its work only once, and only for
  // a form that got this far.
  FUserData = std::make_unique<TUserData>();
  FFormAddUserMark = std::make_unique<TFormAddUserMark>();
  FUserMarks = std::make_unique<TKalvoraUserMarks>(*this);
}

// Tears down in an order that keeps each step's dependencies alive. Playback stops first and the
// marks go before the panels leave full screen. The scheduler's error handler is dropped with the
// last form, and OnDestroy goes to the host after everything is released.
void TKalvoraPlayerForm::Destroy() {
  if (!FUserData) return;
  try {
    // Errors from Stop are swallowed so the rest of the teardown still runs.
    if (FPlayer) FPlayer->Stop();
  } catch (...) {
    // Nothing may stop the control from going.
  }
  FPlayer.reset();
  if (FKeyboardHook && GFirstInstance == this) GFirstInstance = nullptr;
  FKeyboardHook = false;
  FUserMarks.reset();
  // The lecture pages and the video come home before the window that may hold them goes.
  FPanels->LeaveFullScreen();
  FPanels->RemoveKeyboardHook();
  if (--GLiveForms == 0) FScheduler.SetExceptionHandler(nullptr);
  FUserData.reset();
  FFormAddUserMark.reset();
  FFormLecture.reset();
  // A second Destroy call returns at the FUserData check, so OnDestroy fires at most once per
  // form.
  FireEvent(dispid::OnDestroy);
}

// The title column takes what the time column leaves, less 2 pixels and never below 0: a 200-pixel
// viewport gives 200 - 60 - 2 = 138.
void TKalvoraPlayerForm::ListViewUserMarkResize() {
  ListViewUserMark->setColumnWidth(
      1, std::max(0, ListViewUserMark->viewport()->width() - ListViewUserMark->columnWidth(0) - 2));
}

bool TKalvoraPlayerForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewUserMark->viewport() && event->type() == QEvent::Resize) ListViewUserMarkResize();
  return QFrame::eventFilter(watched, event);
}

// --- members ---

void TKalvoraPlayerForm::AboutBox() {
  TKalvoraPlayerFormAbout about;
  about.exec();
}

// The member's name goes into the error, as in "Pause: no courseware is open".
TKelPlayer& TKalvoraPlayerForm::OpenPlayer(const char* member) {
  if (!FPlayer) throw std::runtime_error(std::string(member) + ": no courseware is open");
  return *FPlayer;
}

void TKalvoraPlayerForm::Play() {
  // When bit 1 of the show mode is set, playing first switches the lecture panel to full screen.
  if (FShowMode & 1) suiButLectureFullScreenClick();
  OpenPlayer("Play").Play();
}

void TKalvoraPlayerForm::Pause() {
  OpenPlayer("Pause").Pause();
}
void TKalvoraPlayerForm::Stop() {
  OpenPlayer("Stop").Stop();
}

// Closing with nothing open is not an error, unlike Play or Stop.
void TKalvoraPlayerForm::Close() {
  if (!FPlayer) return;
  FPlayer->Stop();
  FPlayer.reset();
  FLength = 0;
}

// The length is cached after the first non-zero answer. 0 means not yet known, so a player that
// reports 0 is asked again each time; Open and Close reset the cache.
std::int32_t TKalvoraPlayerForm::GetLength() {
  if (FLength == 0 && FPlayer) FLength = FPlayer->GetLength();
  return FLength;
}

std::int32_t TKalvoraPlayerForm::GetPosition() {
  return OpenPlayer("Position").GetPosition();
}
void TKalvoraPlayerForm::SetPosition(std::int32_t ms) {
  OpenPlayer("Position").SetPosition(ms);
}

void TKalvoraPlayerForm::SetCourseWare(const std::string& path) {
  Open({DT_LOCAL, path, ""});
}

void TKalvoraPlayerForm::SetCoursewareSpec(std::int32_t dataTransferType, const std::string& coursewareUrl,
                                           const std::string& mmsRoot) {
  // The record's 32-bit type travels on as its low byte; a type the player cannot open is refused
  // before the open courseware is let go.
  auto type = static_cast<TDataTransferType>(dataTransferType & 0xFF);
  // Only the low byte is checked, so values that differ only above it open the same type; the
  // error message still shows the full value the host sent.
  if (type != DT_LOCAL && type != DT_HTTP_COD && type != DT_HTTP_LIVE)
    throw lecture::EComError(lecture::E_INVALIDARG,
                             "unknown data transfer type " + std::to_string(dataTransferType));
  Open({type, coursewareUrl, mmsRoot});
}

void TKalvoraPlayerForm::SetHttpCourseware(const std::string& coursewareUrl, const std::string& mmsPath) {
  Open({DT_HTTP_COD, coursewareUrl, mmsPath});
}

void TKalvoraPlayerForm::SetLiveCourseware(const std::string& coursewareUrl, const std::string& mmsUrl) {
  Open({DT_HTTP_LIVE, coursewareUrl, mmsUrl});
}

void TKalvoraPlayerForm::SetAccessories(const std::string& courseInfoUrl, const std::string& exercisesUrl,
                                        const std::string& faqUrl) {
  FCourseInfoUrl = courseInfoUrl;
  FExercisesUrl = exercisesUrl;
  FFaqUrl = faqUrl;
}

// The old courseware is let go and the cached length cleared before the new one is built.
void TKalvoraPlayerForm::Open(const RCoursewareSpec& spec) {
  FLength = 0;
  FPlayer.reset();
  OpenCourseware(spec);
}

// --- opening ---

void TKalvoraPlayerForm::OpenCourseware(RCoursewareSpec spec) {
  // The player draws through the form's view factory and runs on its scheduler; it is initialized
  // before the tabs and user data are set up.
  FPlayer = std::make_unique<TKelPlayer>(spec, *FViewFactory, FScheduler);
  FPlayer->Initialize();
  const std::string folder = UserDataFolder();
  // A local courseware shows the index, bookmark and note tabs and then falls through to the
  // on-demand path, which loads the accessory pages and the user's marks. An on-demand courseware
  // keeps whatever tab visibility it finds, and a live one hides those tabs and loads neither.
  switch (spec.DataTransferType) {
    case DT_LOCAL:
      SetRecordedTabsVisible(true);
      [[fallthrough]];
    case DT_HTTP_COD:
      ShowAccessoryPages(spec);
      lecture::ForceFolders(folder);
      // The user-data file is named after the courseware's id and placed in the documents
      // subfolder created just before.
      LoadUserData(JoinPath(folder, UserDataFileName(FPlayer->GetCoursewareId()), kPathSeparator));
      break;
    case DT_HTTP_LIVE:
      SetRecordedTabsVisible(false);
      break;
    default:
      break;
  }
}

std::string TKalvoraPlayerForm::UserDataFolder() {
  return JoinPath(lecture::DocumentsFolder(), UserDataSubfolder, kPathSeparator);
}

void TKalvoraPlayerForm::SetRecordedTabsVisible(bool visible) {
  for (QWidget* sheet : {suiTabSheetMark, suiTabSheetUserMark, suiTabSheetUserNote})
    suiPageControlInfo->setTabVisible(suiPageControlInfo->indexOf(sheet), visible);
}

// The URLs come from the last SetAccessories call, so a host sets them before opening; each one is
// resolved against the courseware's own location.
void TKalvoraPlayerForm::ShowAccessoryPages(const RCoursewareSpec& spec) {
  const std::pair<const std::string*, lecture::IWebPage*> pairs[] = {
      {&FCourseInfoUrl, WebBrowserInfo.get()},
      {&FExercisesUrl, WebBrowserExercises.get()},
      {&FFaqUrl, WebBrowserFaq.get()}};
  for (auto& [url, page] : pairs) {
    std::string address = *url;
    bool show = spec.DataTransferType == DT_LOCAL ? ResolveLocalAccessory(spec.CoursewareUrl, address)
                                                  : ResolveHttpAccessory(spec.CoursewareUrl, address);
    if (!show || !page) continue;
    try {
      page->Navigate(address);
    } catch (const std::exception&) {
      // A page that cannot be opened keeps what it showed; the next one is still tried.
    }
  }
}

// An empty address hides the page, and backslashes become the local separator. An address that
// does not start with the separator is navigated as given. One that does is joined to the folder
// holding the courseware and used only if that file exists.
bool TKalvoraPlayerForm::ResolveLocalAccessory(const std::string& coursewarePath, std::string& address) {
  if (address.empty()) return false;
  // Addresses written for the other file system read with ours.
  for (auto& c : address)
    if (c == '\\') c = kPathSeparator;
  if (address.front() != kPathSeparator) return true;
  address = JoinPath(LocalFolderOf(coursewarePath), address, kPathSeparator);
  return lecture::FileExists(address);
}

// Unlike local addresses, server addresses are not checked for existence; anything non-empty is
// navigated.
bool TKalvoraPlayerForm::ResolveHttpAccessory(const std::string& coursewareUrl, std::string& address) {
  if (address.empty()) return false;
  for (auto& c : address)
    if (c == '\\') c = '/';
  // A leading "/" means beside the courseware file, not the root of the server.
  if (address.front() == '/') address = JoinPath(UrlFolder(coursewareUrl), address, '/');
  return true;
}

void TKalvoraPlayerForm::LoadUserData(const std::string& fileName) {
  FUserMarks->LoadUserData(fileName);
}

void TKalvoraPlayerForm::suiButLectureFullScreenClick() {
  FPanels->suiButLectureFullScreenClick();
}

void TKalvoraPlayerForm::SizePanelVideoResize() {
  FPanels->SizePanelVideoResize();
}

// --- properties of the form ---

void TKalvoraPlayerForm::ApplyBorderStyle(std::int32_t style) {
  // Styles 0 to 3 map to no frame, a box, a sunken panel and a raised panel; any other value
  // throws before anything changes.
  static const QFrame::Shape shapes[] = {QFrame::NoFrame, QFrame::Box, QFrame::Panel, QFrame::Panel};
  if (style < 0 || style > 3) throw lecture::EComError(lecture::E_INVALIDARG, "invalid border style");
  FProperties.AxBorderStyle = style;
  setFrameShape(shapes[style]);
  setFrameShadow(style == 3 ? QFrame::Raised : QFrame::Sunken);
  setLineWidth(style == 0 ? 0 : 1);
}

// Takes an OLE colour. A high byte of 0x80 names a system colour by its low byte, a high byte of 0
// means a 0x00BBGGRR value, and anything else throws before the stored value changes. For example,
// 0x000000FF gives red and 0x80000005 gives the palette's base colour.
void TKalvoraPlayerForm::ApplyColor(std::int32_t oleColor) {
  auto c = static_cast<std::uint32_t>(oleColor);
  QColor color;
  if ((c & 0xFF000000u) == 0x80000000u) {
    // A system colour by its index: the palette's roles stand in for them.
    switch (c & 0xFF) {
      case 5:  // window
        color = palette().color(QPalette::Base);
        break;
      case 20:  // button highlight
        color = Qt::white;
        break;
      default:
        color = QApplication::palette().color(QPalette::Button);
        break;
    }
  } else if ((c & 0xFF000000u) == 0) {
    color = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  } else {
    throw lecture::EComError(lecture::E_INVALIDARG, "invalid colour");
  }
  // The value is stored as given, so reading Color returns the host's system-colour code rather
  // than the resolved colour.
  FProperties.Color = oleColor;
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
  setAutoFillBackground(true);
}

// A font sized in pixels reports no point size, and 8 is used in that case; the weight is derived
// from bold alone, and the charset is the one last stored.
lecture::RFontDesc TKalvoraPlayerForm::FontDesc() const {
  QFont f = font();
  lecture::RFontDesc d;
  d.Name = f.family().toStdU16String();
  d.Size = f.pointSizeF() > 0 ? f.pointSizeF() : 8;
  d.Bold = f.bold();
  d.Italic = f.italic();
  d.Underline = f.underline();
  d.Strikethrough = f.strikeOut();
  d.Weight = static_cast<std::int16_t>(f.bold() ? 700 : 400);
  d.Charset = FFontCharset;
  return d;
}

// A size of 0 or less keeps the current size, and a weight of 600 or more makes the font bold even
// without the bold flag.
void TKalvoraPlayerForm::ApplyFont(const lecture::RFontDesc& d) {
  QFont f = font();
  f.setFamily(QString::fromStdU16String(d.Name));
  if (d.Size > 0) f.setPointSizeF(d.Size);
  f.setBold(d.Bold || d.Weight >= 600);
  f.setItalic(d.Italic);
  f.setUnderline(d.Underline);
  f.setStrikeOut(d.Strikethrough);
  FFontCharset = d.Charset;
  setFont(f);
}

bool TKalvoraPlayerForm::Active() const {
  return FActive;
}

// --- events to the host ---

void TKalvoraPlayerForm::FireEvent(lecture::DISPID id) {
  std::vector<lecture::TVariant> none;
  FireEvent(id, none);
}

// Nothing is sent without a sink. FFiring is raised around the call so the control object, through
// Firing(), defers deleting the form when the host releases it from inside a handler.
void TKalvoraPlayerForm::FireEvent(lecture::DISPID id, std::vector<lecture::TVariant>& args) {
  if (!FEvents) return;
  lecture::RExcepInfo excep;
  ++FFiring;
  FEvents->Invoke(id, lecture::DISPATCH_METHOD, args, nullptr, &excep);
  --FFiring;
}

void TKalvoraPlayerForm::mousePressEvent(QMouseEvent* event) {
  FPressed = event->button() == Qt::LeftButton;
  QFrame::mousePressEvent(event);
}

// A click needs a left press and a left release inside the form; the event fires after QFrame has
// handled the release.
void TKalvoraPlayerForm::mouseReleaseEvent(QMouseEvent* event) {
  bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  QFrame::mouseReleaseEvent(event);
  if (click) FireEvent(dispid::OnClick);
}

void TKalvoraPlayerForm::mouseDoubleClickEvent(QMouseEvent* event) {
  QFrame::mouseDoubleClickEvent(event);
  FireEvent(dispid::OnDblClick);
}

// The key is swallowed when the low byte the host returns is 0. It is also swallowed when the
// returned argument cannot be read as a short, since key then stays 0. For example, returning 0x41
// lets the event go on to QFrame.
void TKalvoraPlayerForm::keyPressEvent(QKeyEvent* event) {
  QString text = event->text();
  // Without text or a sink, the key goes to QFrame and no event is sent.
  if (text.isEmpty() || !FEvents) return QFrame::keyPressEvent(event);
  // The character goes out as a 16-bit value; what the host leaves in its low byte replaces it,
  // and 0 swallows it.
  std::vector<lecture::TVariant> args{lecture::TVariant(static_cast<std::int16_t>(text.at(0).unicode()))};
  FireEvent(dispid::OnKeyPress, args);
  std::int16_t key = 0;
  try {
    key = args[0].AsShort();
  } catch (const std::exception&) {
  }
  if ((key & 0xFF) == 0)
    event->accept();
  else
    QFrame::keyPressEvent(event);
}

void TKalvoraPlayerForm::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  FireEvent(dispid::OnPaint);
}

// The form counts as active while the focus widget is the form or one of its children. Focus
// leaving the application (now is null) deactivates it, and only changes fire an event.
void TKalvoraPlayerForm::FocusChanged(QWidget*, QWidget* now) {
  bool inside = now && (now == this || isAncestorOf(now));
  if (inside == FActive) return;
  FActive = inside;
  FireEvent(inside ? dispid::OnActivate : dispid::OnDeactivate);
}

}  // namespace kalvora
