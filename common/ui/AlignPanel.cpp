/*
 * Side alignment keeps each child's TAlign in a dynamic property and gives every parent that has
 * aligned children one TAligner, a child object of that parent. The aligner filters the parent's
 * events and those of the children it watches. A parent resize that changed its size, or a resize,
 * show or hide of an aligned child, runs Run. Run carves the parent's contents rect side by side,
 * then calls the constrained-resize handler. SetAlign, Realign and SetConstrainedResize find or
 * create the aligner and run it. Place runs a child's own aligner when that child's size has
 * changed, so nested trees settle in one pass.
 */
#include "common/ui/AlignPanel.h"

#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace lecture {

namespace {

constexpr const char* kAlignProperty = "lectureAlign";

// The layout state of one widget as a parent of aligned children. It lives as a child object of
// that widget, so it goes with it.
class TAligner : public QObject {
 public:
  explicit TAligner(QWidget* owner) : QObject(owner), FOwner(owner) { owner->installEventFilter(this); }

  // Looks only at the widget's direct children. It creates an aligner only when asked, so Realign
  // on a widget without one does nothing.
  static TAligner* Of(QWidget* w, bool create) {
    for (QObject* o : w->children())
      if (auto* a = dynamic_cast<TAligner*>(o)) return a;
    return create ? new TAligner(w) : nullptr;
  }

  void Watch(QWidget* child) {
    // A child is watched once, so its filter is installed only once; the destroyed connection
    // keeps FWatched free of freed children.
    if (!FWatched.contains(child)) {
      FWatched.append(child);
      child->installEventFilter(this);
      connect(child, &QObject::destroyed, this, [this, child] { FWatched.removeAll(child); });
    }
  }

  void Run();
  bool Stale() const { return FOwner->size() != FLastSize; }
  std::function<void()> FHandler;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FOwner) {
      // If a Place from the grandparent's pass already ran this aligner at the new size, the
      // resize event that follows finds nothing stale and is skipped.
      if (event->type() == QEvent::Resize && Stale()) Run();
      return false;
    }
    // Geometry changes made by Run itself would otherwise start a nested pass.
    if (FAligning) return false;
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // Unaligned children keep their own geometry, so their changes start no pass.
        if (GetAlign(static_cast<QWidget*>(watched)) != TAlign::alNone) Run();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Place(QWidget* w, QRect r);

  QWidget* FOwner;
  QList<QWidget*> FWatched;
  QSize FLastSize{-1, -1};
  bool FAligning = false;
};

void TAligner::Place(QWidget* w, QRect r) {
  // Once earlier children use up the space, the remaining rect can have a negative width or
  // height. For example, two 60-wide left children in 100 pixels leave -20 for the rest.
  r.setWidth(std::max(0, r.width()));
  r.setHeight(std::max(0, r.height()));
  if (w->geometry() != r) w->setGeometry(r);
  // A visible widget has just been told of its new size; a hidden one hears only when shown, but
  // its children must be in place already.
  if (TAligner* inner = Of(w, false); inner && inner->Stale()) inner->Run();
}

void TAligner::Run() {
  // FAligning is set before any child is placed and cleared before the handler, so the handler
  // itself may start a new pass.
  if (FAligning) return;
  FAligning = true;
  // The size is recorded first, so a resize event for the current size arriving during or after
  // the pass does not repeat it.
  FLastSize = FOwner->size();
  QRect r = FOwner->contentsRect();
  for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<QWidget*> side;
    for (QObject* o : FOwner->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // isHidden is false for a child that was never hidden, even while its parent is not shown,
      // so a form can be laid out before it is displayed.
      if (w && !w->isWindow() && !w->isHidden() && GetAlign(w) == pass) side.push_back(w);
    }
    // The one nearer its edge is placed first; equals keep child order.
    std::stable_sort(side.begin(), side.end(), [pass](QWidget* a, QWidget* b) {
      switch (pass) {
        case TAlign::alTop:
          return a->y() < b->y();
        case TAlign::alBottom:
          // Bottom and right compare far edges, so the child lowest or rightmost goes first.
          return a->y() + a->height() > b->y() + b->height();
        case TAlign::alLeft:
          return a->x() < b->x();
        case TAlign::alRight:
          return a->x() + a->width() > b->x() + b->width();
        default:
          return false;
      }
    });
    for (QWidget* w : side) {
      switch (pass) {
        case TAlign::alTop:
          Place(w, QRect(r.left(), r.top(), r.width(), w->height()));
          r.setTop(r.top() + w->height());
          break;
        case TAlign::alBottom:
          // QRect's bottom() is inclusive, hence the +1. With bottom 399 and a height of 20, the
          // child sits at y 380 and the space ends at 379.
          Place(w, QRect(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height()));
          r.setBottom(r.bottom() - w->height());
          break;
        case TAlign::alLeft:
          Place(w, QRect(r.left(), r.top(), w->width(), r.height()));
          r.setLeft(r.left() + w->width());
          break;
        case TAlign::alRight:
          Place(w, QRect(r.right() + 1 - w->width(), r.top(), w->width(), r.height()));
          r.setRight(r.right() - w->width());
          break;
        default:
          // Every client child gets the whole remaining rect.
          Place(w, r);
          break;
      }
    }
  }
  FAligning = false;
  if (FHandler) FHandler();
}

}  // namespace

void SetAlign(QWidget* child, TAlign align, bool now) {
  bool changed = GetAlign(child) != align;
  child->setProperty(kAlignProperty, static_cast<int>(align));
  // Aligned at once, a child joins its side after the children already there, so that a form
  // built one child at a time keeps child order.
  constexpr int far = 30000;
  // The far position makes the child sort after every child already on that side. Left and top
  // sort by smallest position, right and bottom by largest far edge, hence the negative offsets.
  if (now && changed) {
    switch (align) {
      case TAlign::alLeft:
        child->move(far, child->y());
        break;
      case TAlign::alTop:
        child->move(child->x(), far);
        break;
      case TAlign::alRight:
        child->move(-far - child->width(), child->y());
        break;
      case TAlign::alBottom:
        child->move(child->x(), -far - child->height());
        break;
      default:
        break;
    }
  }
  QWidget* parent = child->parentWidget();
  // Without a parent, only the property is stored.
  if (!parent) return;
  TAligner* aligner = TAligner::Of(parent, true);
  aligner->Watch(child);
  if (now) aligner->Run();
}

TAlign GetAlign(const QWidget* child) {
  QVariant v = child->property(kAlignProperty);
  return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

void Realign(QWidget* parent) {
  if (TAligner* a = TAligner::Of(parent, false)) a->Run();
}

void SetConstrainedResize(QWidget* widget, std::function<void()> handler) {
  TAligner* aligner = TAligner::Of(widget, true);
  aligner->FHandler = std::move(handler);
  // Run also calls the new handler once at the end of this pass.
  aligner->Run();
}

TPanel::TPanel(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  // The background is painted with the palette's Window colour, which SetColor sets.
  setAutoFillBackground(true);
}

void TPanel::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

QColor TPanel::Color() const {
  return palette().color(QPalette::Window);
}

void TPanel::SetParentColor() {
  setPalette(QPalette());
}

}  // namespace lecture
