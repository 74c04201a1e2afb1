/*
 * A panel with a caption label across its top and small buttons anchored to the bar's right end.
 * The top contents margin keeps the client area below the bar. The label and the buttons are
 * placed again on every resize.
 */
#include "recorded/control/CaptionPanel.h"

namespace kalvora {

TCaptionPanel::TCaptionPanel(QWidget* parent, const QString& name, const QString& caption)
    : lecture::TPanel(parent, name) {
  setContentsMargins(0, CaptionHeight, 0, 0);
  FCaption = new QLabel(caption, this);
  FCaption->setObjectName(name + "Caption");
  FCaption->setStyleSheet("background: #dbe6f4; color: #1f3a66; padding-left: 4px; font-weight: bold;");
  FCaption->setGeometry(0, 0, width(), CaptionHeight);
  SetColor(Qt::white);
}

QString TCaptionPanel::Caption() const {
  return FCaption->text();
}
void TCaptionPanel::SetCaption(const QString& caption) {
  FCaption->setText(caption);
}

QPushButton* TCaptionPanel::AddCaptionButton(const QString& name, const QString& text, int fromRight) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(name);
  button->setFixedSize(ButtonSize, ButtonSize);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet("padding: 0; font-size: 9px;");
  // The offset is kept with the button so that each resize can place it again.
  FButtons.emplace_back(button, fromRight);
  PlaceButtons();
  return button;
}

void TCaptionPanel::resizeEvent(QResizeEvent* event) {
  lecture::TPanel::resizeEvent(event);
  PlaceButtons();
}

void TCaptionPanel::PlaceButtons() {
  FCaption->setGeometry(0, 0, width(), CaptionHeight);
  // The label is lowered so the buttons created after it stay in front.
  FCaption->lower();
  // A button the form has lent to another area is placed there, not here.
  for (auto& [button, fromRight] : FButtons)
    if (button->parentWidget() == this) button->move(width() - fromRight, (CaptionHeight - ButtonSize) / 2);
}

}  // namespace kalvora
