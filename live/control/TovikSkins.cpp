#include "live/control/TovikSkins.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <map>

namespace tovik {

namespace {

// The four colours of a skin's frame: the light and dark ends of its gradients, the edge line and
// the ink of its captions.
struct RSkinColours {
  QColor Light, Dark, Edge, Ink;
};

RSkinColours Colours(int skin) {
  if (skin == 1)
    return {QColor(120, 168, 236), QColor(44, 96, 180), QColor(26, 64, 130), QColor(255, 255, 255)};
  return {QColor(252, 252, 252), QColor(222, 222, 224), QColor(168, 168, 170), QColor(64, 64, 64)};
}

// The buttons that look the same in both skins: title-bar and single-window buttons, transport.
const QColor kButtonFace(74, 98, 132);
const QColor kTransportFace(58, 112, 190);
const QColor kTrack(196, 200, 206);
const QColor kTrackEdge(136, 142, 152);
const QColor kKnobRim(72, 80, 96);
const QColor kKnobBody(214, 220, 230);

QPixmap Blank(QSize size, const QColor& colour) {
  QPixmap p(size);
  p.fill(colour);
  return p;
}

// A frame strip: a gradient across the strip from its outer edge (a line of the edge colour) to
// the inside. outer is the side that faces away from the desk-top.
void Strip(QPainter& p, QRect r, int skin, Qt::Edge outer) {
  RSkinColours c = Colours(skin);
  QLinearGradient g;
  switch (outer) {
    case Qt::TopEdge:
      g = QLinearGradient(r.topLeft(), r.bottomLeft());
      break;
    case Qt::BottomEdge:
      g = QLinearGradient(r.bottomLeft(), r.topLeft());
      break;
    case Qt::LeftEdge:
      g = QLinearGradient(r.topLeft(), r.topRight());
      break;
    case Qt::RightEdge:
      g = QLinearGradient(r.topRight(), r.topLeft());
      break;
  }
  g.setColorAt(0, c.Light);
  g.setColorAt(1, c.Dark);
  p.fillRect(r, g);
  p.setPen(c.Edge);
  switch (outer) {
    case Qt::TopEdge:
      p.drawLine(r.bottomLeft(), r.bottomRight());
      break;
    case Qt::BottomEdge:
      p.drawLine(r.topLeft(), r.topRight());
      break;
    case Qt::LeftEdge:
      p.drawLine(r.topLeft(), r.bottomLeft());
      break;
    case Qt::RightEdge:
      p.drawLine(r.topRight(), r.bottomRight());
      break;
  }
}

QPixmap StripPicture(QSize size, int skin, Qt::Edge outer) {
  QPixmap pm(size);
  QPainter p(&pm);
  Strip(p, pm.rect(), skin, outer);
  return pm;
}

// The small emblem of the viewer: a screen with a play mark.
void Emblem(QPainter& p, QRect r, const QColor& ink) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -3.75), 2, 2);
  p.drawLine(QPointF(r.center().x() - 3, r.bottom() - 0.5), QPointF(r.center().x() + 3, r.bottom() - 0.5));
  QPolygonF play;
  QPointF m(r.center().x() + 0.5, r.center().y() - 1);
  play << m + QPointF(-3, -4) << m + QPointF(4, 0) << m + QPointF(-3, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPolygon(play);
}

QPixmap TopCorner(QSize size, int skin, bool left) {
  QPixmap pm = StripPicture(size, skin, Qt::TopEdge);
  QPainter p(&pm);
  RSkinColours c = Colours(skin);
  p.setPen(c.Edge);
  int x = left ? 0 : size.width() - 1;
  p.drawLine(x, 0, x, size.height() - 1);
  return pm;
}

QPixmap Title(QSize size, int skin) {
  QPixmap pm = StripPicture(size, skin, Qt::TopEdge);
  QPainter p(&pm);
  RSkinColours c = Colours(skin);
  QFont f("DejaVu Sans");
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(c.Ink);
  QRect text = p.fontMetrics().boundingRect("Tovik");
  int left = (size.width() - text.width() - 26) / 2;
  p.drawText(QRect(left + 26, 0, text.width() + 4, size.height() - 2), Qt::AlignVCenter | Qt::AlignLeft,
             "Tovik");
  Emblem(p, QRect(left, 8, 20, 18), c.Ink);
  return pm;
}

// What a button's second picture is: the first, darker.
QPixmap Darker(const QPixmap& picture) {
  QPixmap pm = picture;
  QPainter p(&pm);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(pm.rect(), QColor(0, 0, 0, 80));
  return pm;
}

// --- bottom-bar buttons: a chip on the bar with an icon and a caption ---

using TIcon = std::function<void(QPainter&, QRectF, const QColor&)>;

QPixmap BarButton(QSize size, int skin, const QString& caption, const TIcon& icon) {
  QPixmap pm = StripPicture(size, skin, Qt::BottomEdge);
  QPainter p(&pm);
  RSkinColours c = Colours(skin);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF chip(3.5, 5.5, size.width() - 7, size.height() - 11);
  QLinearGradient g(chip.topLeft(), chip.bottomLeft());
  g.setColorAt(0, c.Light.lighter(104));
  g.setColorAt(1, c.Dark);
  p.setPen(c.Edge);
  p.setBrush(g);
  p.drawRoundedRect(chip, 4, 4);
  icon(p, QRectF(10, size.height() / 2.0 - 7, 14, 14), c.Ink);
  QFont f("DejaVu Sans");
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(c.Ink);
  p.drawText(QRectF(28, 0, size.width() - 32, size.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
  return pm;
}

void IconIndex(QPainter& p, QRectF r, const QColor& ink) {
  p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 4; ++i) {
    double y = r.top() + 2 + i * 3.4;
    p.drawPoint(QPointF(r.left() + 1.5, y));
    p.drawLine(QPointF(r.left() + 4.5, y), QPointF(r.right() - 0.5, y));
  }
}

// A window with the video column on one side.
void IconColumn(QPainter& p, QRectF r, const QColor& ink, bool left) {
  QRectF w = r.adjusted(0.5, 1.5, -0.5, -1.5);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(w);
  QRectF col = left ? QRectF(w.left(), w.top(), w.width() / 3, w.height())
                    : QRectF(w.right() - w.width() / 3, w.top(), w.width() / 3, w.height());
  p.setBrush(ink);
  p.drawRect(col);
}

void IconSkin(QPainter& p, QRectF r, const QColor& ink) {
  // Two swatches: the grey-white and the blue skin.
  p.setPen(QPen(ink, 1));
  p.setBrush(Colours(0).Dark);
  p.drawEllipse(QRectF(r.left(), r.top() + 1, 9, 9));
  p.setBrush(Colours(1).Dark);
  p.drawEllipse(QRectF(r.left() + 5, r.top() + 4, 9, 9));
}

// --- title-bar and single-window buttons: a small dark tile with a white glyph ---

using TGlyph = std::function<void(QPainter&, QRectF)>;

QPixmap TitleButton(QSize size, const TGlyph& glyph) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF tile = QRectF(pm.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(tile.topLeft(), tile.bottomLeft());
  g.setColorAt(0, kButtonFace.lighter(125));
  g.setColorAt(1, kButtonFace);
  p.setPen(kButtonFace.darker(130));
  p.setBrush(g);
  p.drawRoundedRect(tile, 3, 3);
  p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  glyph(p, tile.adjusted(4, 3.5, -4, -3.5));
  return pm;
}

void GlyphFull(QPainter& p, QRectF r) {
  // Four corners pointing outwards.
  double a = 3;
  p.drawPolyline(QPolygonF({r.topLeft() + QPointF(0, a), r.topLeft(), r.topLeft() + QPointF(a, 0)}));
  p.drawPolyline(QPolygonF({r.topRight() + QPointF(-a, 0), r.topRight(), r.topRight() + QPointF(0, a)}));
  p.drawPolyline(
      QPolygonF({r.bottomLeft() + QPointF(0, -a), r.bottomLeft(), r.bottomLeft() + QPointF(a, 0)}));
  p.drawPolyline(
      QPolygonF({r.bottomRight() + QPointF(-a, 0), r.bottomRight(), r.bottomRight() + QPointF(0, -a)}));
}

void GlyphMax(QPainter& p, QRectF r) {
  p.drawRect(r);
  p.drawLine(r.topLeft() + QPointF(0, 1.2), r.topRight() + QPointF(0, 1.2));
}

void GlyphRestore(QPainter& p, QRectF r) {
  QRectF back(r.left() + 3, r.top(), r.width() - 3, r.height() - 3);
  QRectF front(r.left(), r.top() + 3, r.width() - 3, r.height() - 3);
  p.drawPolyline(QPolygonF({QPointF(back.left(), front.top()), back.topLeft(), back.topRight(),
                            back.bottomRight(), QPointF(front.right(), back.bottom())}));
  p.drawRect(front);
}

void GlyphClose(QPainter& p, QRectF r) {
  double d = std::min(r.width(), r.height());
  QRectF s(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
  p.drawLine(s.topLeft(), s.bottomRight());
  p.drawLine(s.topRight(), s.bottomLeft());
}

// --- transport buttons: a round face on the white strip with a white glyph ---

QPixmap TransportButton(QSize size, const TGlyph& glyph) {
  QPixmap pm(size);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  double d = std::min(size.width(), size.height()) - 6;
  QRectF face(size.width() / 2.0 - d / 2, size.height() / 2.0 - d / 2, d, d);
  QRadialGradient g(face.center() - QPointF(d / 5, d / 5), d * 0.75);
  g.setColorAt(0, kTransportFace.lighter(140));
  g.setColorAt(1, kTransportFace);
  p.setPen(kTransportFace.darker(140));
  p.setBrush(g);
  p.drawEllipse(face);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  double g2 = d * 0.28;
  glyph(p, QRectF(face.center().x() - g2, face.center().y() - g2, 2 * g2, 2 * g2));
  return pm;
}

void GlyphPlay(QPainter& p, QRectF r) {
  p.drawPolygon(QPolygonF({r.topLeft() + QPointF(r.width() * 0.15, 0), QPointF(r.right(), r.center().y()),
                           r.bottomLeft() + QPointF(r.width() * 0.15, 0)}));
}

void GlyphStop(QPainter& p, QRectF r) {
  p.drawRect(r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1));
}

void GlyphPause(QPainter& p, QRectF r) {
  double w = r.width() * 0.32;
  p.drawRect(QRectF(r.left(), r.top(), w, r.height()));
  p.drawRect(QRectF(r.right() - w, r.top(), w, r.height()));
}

void GlyphSound(QPainter& p, QRectF r) {
  double w = r.width();
  p.drawPolygon(QPolygonF(
      {QPointF(r.left(), r.top() + w * 0.3), QPointF(r.left() + w * 0.3, r.top() + w * 0.3),
       QPointF(r.left() + w * 0.65, r.top()), QPointF(r.left() + w * 0.65, r.bottom()),
       QPointF(r.left() + w * 0.3, r.bottom() - w * 0.3), QPointF(r.left(), r.bottom() - w * 0.3)}));
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(r.left() + w * 0.35, r.top() + w * 0.2, w * 0.6, w * 0.6), -50 * 16, 100 * 16);
}

// The muted sound button: its lit picture, with a cross over the speaker.
QPixmap Muted(const QPixmap& lit) {
  QPixmap pm = lit;
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(220, 40, 40), 2));
  QPointF c(pm.width() / 2.0, pm.height() / 2.0);
  double d = std::min(pm.width(), pm.height()) * 0.22;
  p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
  p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
  return pm;
}

// --- slider tracks and knobs, on white ---

// Which end of a slider track or strip a piece stands at; a stretched middle piece has none.
enum class TEnd { Middle, Left, Right };

// A groove of the given height across the middle of a white picture, rounded off at its end.
QPixmap Groove(QSize size, int height, TEnd end = TEnd::Middle) {
  QPixmap pm = Blank(size, Qt::white);
  QPainter p(&pm);
  int top = (size.height() - height) / 2;
  QRect g(0, top, size.width(), height);
  if (end == TEnd::Left) g.setLeft(size.width() - 4);
  if (end == TEnd::Right) g.setRight(3);
  p.fillRect(g, kTrack);
  p.setPen(kTrackEdge);
  p.drawLine(g.topLeft(), g.topRight());
  if (end != TEnd::Middle) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kTrack);
    double x = end == TEnd::Left ? size.width() - 4 : 4;
    p.drawEllipse(QRectF(x - height / 2.0, top, height, height));
  }
  return pm;
}

// The volume track: a wedge growing to the right, margin pixels in from each end.
QPixmap Wedge(QSize size, int margin, int height) {
  QPixmap pm = Blank(size, Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  double bottom = (size.height() + height) / 2.0;
  p.setPen(kTrackEdge);
  p.setBrush(kTrack);
  p.drawPolygon(QPolygonF({QPointF(margin, bottom), QPointF(size.width() - margin, bottom - height),
                           QPointF(size.width() - margin, bottom)}));
  return pm;
}

// A knob drawn pixel by pixel, so that its outline lies exactly where its shaped window is cut:
// inside(x, y) says whether a pixel belongs to the knob, rim(x, y) whether it is on its edge.
QPixmap Knob(QSize size, const std::function<bool(double, double)>& inside,
             const std::function<bool(double, double)>& rim) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      double cx = x + 0.5, cy = y + 0.5;
      if (!inside(cx, cy)) continue;
      QColor c = rim(cx, cy) ? kKnobRim : kKnobBody.darker(100 + 3 * y * 10 / size.height());
      img.setPixelColor(x, y, c);
    }
  return QPixmap::fromImage(img);
}

bool InEllipse(double x, double y, QRectF e) {
  double dx = (x - e.center().x()) / (e.width() / 2), dy = (y - e.center().y()) / (e.height() / 2);
  return dx * dx + dy * dy <= 1.0;
}

// The docked position knob: a disc over rows 7 to 24.
QPixmap PositionKnob(QSize size) {
  QRectF disc(0, 7, size.width(), 18);
  QRectF inner = disc.adjusted(1.5, 1.5, -1.5, -1.5);
  return Knob(
      size, [&](double x, double y) { return InEllipse(x, y, disc); },
      [&](double x, double y) { return !InEllipse(x, y, inner); });
}

// The docked volume knob: a ring over rows 1 to 10.
QPixmap VolumeKnob(QSize size) {
  QRectF ring(1, 1, size.width() - 2, size.height() - 2);
  QRectF inner = ring.adjusted(2, 2, -2, -2);
  return Knob(
      size, [&](double x, double y) { return InEllipse(x, y, ring); },
      [&](double x, double y) { return !InEllipse(x, y, inner); });
}

// The single-window volume knob: a body over rows 13 to 22. Its outer columns carry a shade line in
// row 12 that the shaped window leaves out.
QPixmap SingleVolumeKnob(QSize size) {
  QPixmap pm = Knob(
      size, [](double, double y) { return y > 13 && y < 23; },
      [&](double x, double y) { return x < 1 || x > size.width() - 1 || y < 14 || y > 22; });
  QPainter p(&pm);
  p.setPen(QColor(232, 232, 236));
  p.drawLine(0, 12, 3, 12);
  p.drawLine(8, 12, size.width() - 1, 12);
  return pm;
}

// The single-window position knob keeps its rectangle.
QPixmap SinglePositionKnob(QSize size) {
  return Knob(
      size, [](double, double) { return true; },
      [&](double x, double y) { return x < 1 || y < 1 || x > size.width() - 1 || y > size.height() - 1; });
}

QPixmap CheckMark(QSize size) {
  QPixmap pm = Blank(size, Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
  return pm;
}

// The bottom edge of the docked transport strip, rounded off at both ends.
QPixmap Corner(QSize size, TEnd end) {
  QPixmap pm = Blank(size, Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(176, 188, 204));
  p.setBrush(QColor(228, 234, 242));
  // One rounded shape as wide as the strip, of which each piece shows its part.
  QRectF r(-8, -6, size.width() + 16, size.height() + 5.5);
  if (end == TEnd::Left) r.setLeft(0.5);
  if (end == TEnd::Right) r.setRight(size.width() - 0.5);
  p.drawRoundedRect(r, 5, 5);
  return pm;
}

// The thin separator between the column and the screen area.
QPixmap Separator(QSize size) {
  QPixmap pm(size);
  QPainter p(&pm);
  QLinearGradient g(0, 0, size.width(), 0);
  g.setColorAt(0, QColor(236, 238, 242));
  g.setColorAt(0.5, QColor(196, 202, 212));
  g.setColorAt(1, QColor(236, 238, 242));
  p.fillRect(pm.rect(), g);
  return pm;
}

// The right strip of the single-video window doubles as its grip: ridges show it can be pulled.
QPixmap Grip(QSize size, int skin) {
  QPixmap pm = StripPicture(size, skin, Qt::RightEdge);
  QPainter p(&pm);
  RSkinColours c = Colours(skin);
  for (int x : {4, 7}) {
    p.setPen(c.Edge);
    p.drawLine(x, 0, x, size.height() - 1);
    p.setPen(c.Light.lighter(110));
    p.drawLine(x + 1, 0, x + 1, size.height() - 1);
  }
  return pm;
}

QPixmap Draw(const QString& base, QSize size, int skin) {
  using P = std::function<QPixmap()>;
  const std::map<QString, P> pictures = {
      {"Img_Top_Fit", [&] { return StripPicture(size, skin, Qt::TopEdge); }},
      {"Img_Top_Left", [&] { return TopCorner(size, skin, true); }},
      {"Img_Top_Right", [&] { return TopCorner(size, skin, false); }},
      {"Img_Title", [&] { return Title(size, skin); }},
      {"Img_Left_Fit", [&] { return StripPicture(size, skin, Qt::LeftEdge); }},
      {"Img_Right_Fit", [&] { return StripPicture(size, skin, Qt::RightEdge); }},
      {"Img_Bottom_Left", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"Img_Bottom_Fit", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"Img_Bottom_Right", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"Img_Single_LeftFit", [&] { return StripPicture(size, skin, Qt::LeftEdge); }},
      {"Img_Single_RightFit", [&] { return Grip(size, skin); }},
      {"Img_Single_LeftUp", [&] { return StripPicture(size, skin, Qt::TopEdge); }},
      {"Img_Single_UpFit", [&] { return StripPicture(size, skin, Qt::TopEdge); }},
      {"Img_Single_RightUp", [&] { return StripPicture(size, skin, Qt::TopEdge); }},
      {"Img_Single_LeftDown", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"Img_Single_DownFit", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"Img_Single_RightDown", [&] { return StripPicture(size, skin, Qt::BottomEdge); }},
      {"TSImg_Sturcture_Show", [&] { return BarButton(size, skin, SkinCaption(base), IconIndex); }},
      {"TSImg_Video_Left",
       [&] {
         return BarButton(size, skin, SkinCaption(base),
                          [](QPainter& p, QRectF r, const QColor& ink) { IconColumn(p, r, ink, true); });
       }},
      {"TSImg_Video_Right",
       [&] {
         return BarButton(size, skin, SkinCaption(base),
                          [](QPainter& p, QRectF r, const QColor& ink) { IconColumn(p, r, ink, false); });
       }},
      {"TSImg_Skin_Type", [&] { return BarButton(size, skin, SkinCaption(base), IconSkin); }},
      {"TSImg_Video_Full", [&] { return TitleButton(size, GlyphFull); }},
      {"TSImg_Video_Max", [&] { return TitleButton(size, GlyphMax); }},
      {"TSImg_Scr_Max", [&] { return TitleButton(size, GlyphMax); }},
      {"TSImg_Scr_Reset", [&] { return TitleButton(size, GlyphRestore); }},
      {"TSImg_Video_Reset", [&] { return TitleButton(size, GlyphRestore); }},
      {"TSImg_Video_Back", [&] { return TitleButton(size, GlyphRestore); }},
      {"TSImg_Video_Close", [&] { return TitleButton(size, GlyphClose); }},
      {"TSImg_Play", [&] { return TransportButton(size, GlyphPlay); }},
      {"TSImg_Stop", [&] { return TransportButton(size, GlyphStop); }},
      {"TSImg_Pause", [&] { return TransportButton(size, GlyphPause); }},
      {"TSImg_Sound", [&] { return TransportButton(size, GlyphSound); }},
      {"TSImg_Single_Play", [&] { return TransportButton(size, GlyphPlay); }},
      {"TSImg_Single_Stop", [&] { return TransportButton(size, GlyphStop); }},
      {"TSImg_Single_Pause", [&] { return TransportButton(size, GlyphPause); }},
      {"TSImg_Single_Sound", [&] { return TransportButton(size, GlyphSound); }},
      {"Img_Voice_Bg", [&] { return Wedge(size, 1, size.height() - 2); }},
      {"Img_Single_Voice_BG", [&] { return Wedge(size, 8, 12); }},
      {"Img_Blank", [&] { return Blank(size, Qt::white); }},
      {"Img_Posi_Left", [&] { return Groove(size, 5, TEnd::Left); }},
      {"Img_Posi_Right", [&] { return Groove(size, 5, TEnd::Right); }},
      {"Img_Posi_Fit", [&] { return Groove(size, 5); }},
      {"Img_Single_Posi_Fit", [&] { return Groove(size, 4); }},
      {"Img_Posi_Button", [&] { return PositionKnob(size); }},
      {"Img_Voice_Button", [&] { return VolumeKnob(size); }},
      {"Img_Single_Voice_Button", [&] { return SingleVolumeKnob(size); }},
      {"Img_Single_Posi_Button", [&] { return SinglePositionKnob(size); }},
      {"Img_Moddle_Fit", [&] { return Separator(size); }},
      {"Img_Conners_Left", [&] { return Corner(size, TEnd::Left); }},
      {"Img_Conners_Fit", [&] { return Corner(size, TEnd::Right); }},
      {"Img_Conners_Right", [&] { return Corner(size, TEnd::Middle); }},
      {"Image", [&] { return CheckMark(size); }},
  };
  auto it = pictures.find(base);
  return it != pictures.end() ? it->second() : Blank(size, Colours(skin).Dark);
}

// The name of a picture without what only tells its copies apart: the skin digit of frame pieces
// and bottom-bar buttons, the suffix of the transport buttons' hidden stores, the number of the
// two check marks.
QString BaseName(QString name) {
  if (name.endsWith("_bak")) name.chop(4);
  if (!name.isEmpty() && name.back().isDigit()) name.chop(1);
  return name;
}

}  // namespace

QString SkinCaption(const QString& name) {
  // The captions are source texts of the interface's translation.
  static const std::map<QString, const char*> captions = {
      {"TSImg_Sturcture_Show", QT_TRANSLATE_NOOP("Tovik", "index")},
      {"TSImg_Video_Left", QT_TRANSLATE_NOOP("Tovik", "video left")},
      {"TSImg_Video_Right", QT_TRANSLATE_NOOP("Tovik", "video right")},
      {"TSImg_Skin_Type", QT_TRANSLATE_NOOP("Tovik", "skin")},
  };
  auto it = captions.find(BaseName(name));
  return it != captions.end() ? QCoreApplication::translate("Tovik", it->second) : QString();
}

QPixmap SkinPicture(const QString& name, QSize size, int skin, bool lit) {
  if (size.isEmpty()) return {};
  QString base = BaseName(name);
  QPixmap picture = Draw(base, size, skin == 1 ? 1 : 0);
  if (!lit) return picture;
  QPixmap dark = Darker(picture);
  return base.endsWith("_Sound") ? Muted(dark) : dark;
}

}  // namespace tovik
