#pragma once
// The form of the KalvoraPlayer control: the whole visible player (video and lecture panels, the
// page control with the index, settings, bookmark, notepad and accessory tabs) and every member a
// host calls. The control object of the library dispatches the host's calls to it.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "common/com/Dispatch.h"
#include "common/com/StdFont.h"
#include "common/components/ComponentFactory.h"
#include "common/platform/Scheduler.h"
#include "common/ui/AlignPanel.h"
#include "recorded/control/CaptionPanel.h"
#include "recorded/control/SizePanel.h"
#include "recorded/control/Splitter.h"
#include "recorded/control/URLLabel.h"
#include "recorded/playback/KelPlayer.h"
#include "recorded/playback/ui/DelegatedManager.h"
#include "recorded/userdata/UserData.h"

namespace kalvora {

class TFormLecture;
class TFormAddUserMark;
class TFormPanels;
class TKalvoraUserMarks;

class TKalvoraPlayerForm : public QFrame {
 public:
  static constexpr int DesignedWidth = 940;
  static constexpr int DesignedHeight = 662;
  // The user-data folder under the documents folder.
  static constexpr const char* UserDataSubfolder = "Brannok/Kalvora";

  TKalvoraPlayerForm(lecture::IScheduler& scheduler, lecture::IComponentFactory& components);
  ~TKalvoraPlayerForm() override;

  // The sink the host connected, or nullptr; events go to it.
  void EventSinkChanged(lecture::IDispatch* sink) { FEvents = sink; }
  // True while an event is out at the host: the form is then inside one of its own handlers.
  bool Firing() const { return FFiring > 0; }

  // Own members of the control's interface.
  void AboutBox();
  std::string GetCourseWare() const { return {}; }
  void SetCourseWare(const std::string& path);
  void Play();
  void Pause();
  void Stop();
  void Close();
  std::int32_t GetLength();
  std::int32_t GetPosition();
  void SetPosition(std::int32_t ms);
  void SetCoursewareSpec(std::int32_t dataTransferType, const std::string& coursewareUrl,
                         const std::string& mmsRoot);
  void SetHttpCourseware(const std::string& coursewareUrl, const std::string& mmsPath);
  std::int32_t GetShowMode() const { return FShowMode; }
  void SetShowMode(std::int32_t mode) { FShowMode = mode; }
  void SetLiveCourseware(const std::string& coursewareUrl, const std::string& mmsUrl);
  void SetAccessories(const std::string& courseInfoUrl, const std::string& exercisesUrl,
                      const std::string& faqUrl);

  // Opening.
  void OpenCourseware(RCoursewareSpec spec);
  static bool ResolveLocalAccessory(const std::string& coursewarePath, std::string& address);
  static bool ResolveHttpAccessory(const std::string& coursewareUrl, std::string& address);
  void LoadUserData(const std::string& fileName);
  static std::string UserDataFolder();

  // Properties of the form the interface passes through, with their VCL meaning where Qt has one.
  struct RFormProperties {
    bool AutoScroll = false;
    bool AutoSize = false;
    std::int32_t AxBorderStyle = 1;                 // afbSingle
    std::int32_t Color = std::int32_t(0x8000000F);  // clBtnFace
    bool KeyPreview = false;
    std::int32_t PixelsPerInch = 96;
    std::int32_t PrintScale = 1;  // poProportional
    bool Scaled = true;
    bool DropTarget = false;
    std::string HelpFile;
    bool ScreenSnap = false;
    std::int32_t SnapBuffer = 10;
    bool DoubleBuffered = false;
  };
  RFormProperties& Properties() { return FProperties; }
  void ApplyBorderStyle(std::int32_t style);
  void ApplyColor(std::int32_t oleColor);
  lecture::RFontDesc FontDesc() const;
  void ApplyFont(const lecture::RFontDesc& font);
  bool Active() const;

  TKelPlayer* Player() const { return FPlayer.get(); }
  TUserData& UserData() { return *FUserData; }

  // Components, by the names every part of the player uses.
  lecture::TPanel* Panel1;
  TCaptionPanel* suiPanelVideo;
  QPushButton *suiButVideoFullScreen, *suiButMinVideo, *suiButMaxVideo, *suiButCloseVideo;
  TSplitter* Splitter2;
  QTabWidget* suiPageControlInfo;
  QWidget *suiTabSheetMark, *suiTabSheetSet, *suiTabSheetUserMark, *suiTabSheetUserNote, *suiTabSheetInfo,
      *suiTabSheetExercises, *suiTabSheetFaq;
  QGroupBox* suiRadioGroup1;
  QRadioButton *suiRBOriginSize, *suiRBStretch;
  QTreeWidget* ListViewUserMark;
  QPushButton *suiButtonAddUserMark, *suiButModifyUserMark, *suiButtonRemoveUserMark;
  QTextEdit* RichEditNote;
  QPushButton *suiButtonSaveNote, *suiButtonCancelNote;
  lecture::TPanel *WebBrowserInfoHost, *WebBrowserExercisesHost, *WebBrowserFaqHost;
  std::unique_ptr<lecture::IWebPage> WebBrowserInfo, WebBrowserExercises, WebBrowserFaq;
  QFrame* Bevel1;
  lecture::TPanel* About;
  QLabel* ImageLogo;
  TURLLabel* suiURLLabelMaker;
  QLabel* RzVersionInfoStatus1;
  TSplitter* Splitter1;
  TCaptionPanel* suiPanelLecture;
  QPushButton *suiButLectureFullScreen, *suiButMinPic, *suiButMaxPic;
  lecture::TPanel* PanelLecture;
  TSizePanel* SizePanelVideo;

  TFormLecture* FormLecture() const { return FFormLecture.get(); }
  TFormAddUserMark* FormAddUserMark() const { return FFormAddUserMark.get(); }

  // The lecture full screen of the video/lecture panels (Play runs it first when ShowMode says so).
  void suiButLectureFullScreenClick();
  void ListViewUserMarkResize();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SizePanelVideoResize();
  // The places of the video panel and the lecture pages, and the caption buttons that move them.
  TFormPanels& Panels() const { return *FPanels; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CreateComponents();
  void CreateAccessoryTab(QWidget* sheet, lecture::TPanel*& host, std::unique_ptr<lecture::IWebPage>& page,
                          const char* name);
  void Initialize();
  void Destroy();
  // The steps every opening member runs before OpenCourseware.
  void Open(const RCoursewareSpec& spec);
  TKelPlayer& OpenPlayer(const char* member);
  void ShowAccessoryPages(const RCoursewareSpec& spec);
  void SetRecordedTabsVisible(bool visible);
  void FireEvent(lecture::DISPID id);
  void FireEvent(lecture::DISPID id, std::vector<lecture::TVariant>& args);
  void FocusChanged(QWidget* old, QWidget* now);
  void ConnectButtons();
  // Runs a button's handler under the scheduler's error rule: an error ends up in an error box.
  void OnClick(QAbstractButton* button, std::function<void()> handler);

  lecture::IScheduler& FScheduler;
  lecture::IComponentFactory& FComponents;
  std::unique_ptr<IKelViewFactory> FViewFactory;
  std::unique_ptr<TFormPanels> FPanels;
  // The handlers the view manager of the open courseware installs for its buttons.
  TClickSlot FVideoFullScreenClick, FLectureFullScreenClick, FOriginSizeClick, FStretchClick;

  lecture::IDispatch* FEvents = nullptr;
  std::unique_ptr<TKelPlayer> FPlayer;
  std::int32_t FLength = 0;
  std::string FCourseInfoUrl;
  std::string FExercisesUrl;
  std::string FFaqUrl;
  std::unique_ptr<TUserData> FUserData;
  bool FKeyboardHook = false;
  std::int32_t FShowMode = 0;

  RFormProperties FProperties;
  std::unique_ptr<TFormLecture> FFormLecture;
  std::unique_ptr<TFormAddUserMark> FFormAddUserMark;
  std::unique_ptr<TKalvoraUserMarks> FUserMarks;
  bool FActive = false;
  bool FPressed = false;
  std::int16_t FFontCharset = 1;
  int FFiring = 0;
};

}  // namespace kalvora
