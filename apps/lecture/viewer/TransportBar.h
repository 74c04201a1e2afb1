#pragma once
// The transport bar of the ready player, under the control: play/pause, a seek slider over the
// whole lecture with the elapsed and total time, the index entry of the moment, the speed, sound
// and volume, and what the player is busy with (opening, the video buffering) or what it refused.
// It follows the viewer by looking at it a few times a second.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "apps/lecture/viewer/ViewerActions.h"

namespace lecture {

class TTransportBar : public QWidget {
 public:
  static constexpr int RefreshMs = 200;
  // How long a refusal stays in the bar.
  static constexpr int MessageMs = 4000;

  // actions must outlive the bar, and refresh it after each action (its OnDone).
  TTransportBar(TViewerActions& actions, QWidget* parent = nullptr);

  // What the program itself is busy with (opening the lecture, say), shown with a running
  // indicator until it is set empty again; the bar shows it at once.
  void SetBusy(const QString& text);
  // A message for a few seconds (a refused action).
  void ShowMessage(const QString& text);
  // Reads the viewer again.
  void Refresh();

 private:
  void SeekToSlider();
  void ShowTime(std::int32_t position, std::int32_t length);

  TViewerActions& FActions;
  QToolButton* FPlay;
  QLabel* FElapsed;
  QSlider* FPosition;
  QLabel* FLength;
  QLabel* FEntry;
  QProgressBar* FBusy;
  QLabel* FStatus;
  QComboBox* FSpeed;
  QToolButton* FMute;
  QSlider* FVolume;
  QTimer FRefresh;
  QTimer FMessageTimer;
  QString FBusyText;
  QString FMessage;
  std::vector<RViewerEntry> FEntries;
  bool FShowing = false;  // the bar moves its own widgets: no action follows
};

}  // namespace lecture
