#pragma once
// The skinned captioned panel of the player's form: a caption bar of CaptionHeight pixels across
// the top, small buttons anchored to its right end, and the client area under it where aligned
// children are laid out.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <vector>

#include "common/ui/AlignPanel.h"

namespace kalvora {

class TCaptionPanel : public lecture::TPanel {
 public:
  static constexpr int CaptionHeight = 19;
  static constexpr int ButtonSize = 15;

  TCaptionPanel(QWidget* parent, const QString& name, const QString& caption);
  QString Caption() const;
  void SetCaption(const QString& caption);

  // A caption-bar button whose left edge stays fromRight pixels left of the panel's right edge.
  QPushButton* AddCaptionButton(const QString& name, const QString& text, int fromRight);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButtons();
  QLabel* FCaption;
  std::vector<std::pair<QPushButton*, int>> FButtons;
};

}  // namespace kalvora
