#pragma once
// A scroll box whose scrollable extent is set explicitly (its ranges), independent of the size of
// what it holds, as the screen area expects: a picture drawn at its own size sets the ranges to
// the picture's size, a page view sets them to 0.
#include <QAbstractScrollArea>

namespace tovik {

class TScrollBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* parent = nullptr);

  // The one control scrolled by the box; it belongs to the box from then on.
  void SetContent(QWidget* content);
  QWidget* Content() const { return FContent; }

  // Client alignment: the content fills the visible area and follows its size.
  void SetAlignClient(bool value);
  bool AlignClient() const { return FAlignClient; }

  // Where unscrolled content stands in the visible area (the form centres a small picture with
  // it); scrolling moves the content from there. Client-aligned content ignores it.
  void SetContentOrigin(QPoint origin);
  QPoint ContentOrigin() const { return FOrigin; }

  int HorzRange() const { return FHorzRange; }
  int VertRange() const { return FVertRange; }
  void SetHorzRange(int range);
  void SetVertRange(int range);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void UpdateBars();
  void PlaceContent();

  QWidget* FContent = nullptr;
  bool FAlignClient = false;
  int FHorzRange = 0;
  int FVertRange = 0;
  QPoint FOrigin;
};

}  // namespace tovik
