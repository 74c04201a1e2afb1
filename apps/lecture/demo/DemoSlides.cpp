/*
 * Draws the lesson's slides with QPainter on a fixed 1024 x 768 canvas and, when asked, the live
 * badge and moving pointer over them. RenderDemoSlide looks the slide up in kSlides, scales the
 * painter to the requested image size, and hands the painter to TitleSlide for index 0 or to
 * ContentSlide otherwise. ContentSlide draws the header and footer that all content slides share
 * and picks one diagram function by index. The small helpers set the pen and brush they need, and
 * those that fill shapes set the brush back to none, so later outlines are not filled.
 */
#include "apps/lecture/demo/DemoSlides.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <cmath>
#include <stdexcept>

namespace lecture {

namespace {

// Every slide is laid out on a 1024 x 768 canvas and scaled to the picture asked for.
constexpr double W = 1024, H = 768;
// Height of the header band and top of the footer text, in canvas units; the footer rule is drawn
// 10 units above FooterY.
constexpr double HeaderH = 118, FooterY = 728;

// One entry per slide, in index order, with Time as the slide's start in ms. Index 0 is drawn as
// the title slide, indices 1 to 4 each get their own diagram, and any later index gets the
// summary.
const RDemoSlide kSlides[] = {
    {"Lenses", "透镜", QColor(14, 94, 111), 0},
    {"Two kinds of lens", "两种透镜", QColor(58, 110, 165), 6000},
    {"A converging lens", "凸透镜会聚光线", QColor(217, 130, 43), 24000},
    {"A diverging lens", "凹透镜发散光线", QColor(122, 79, 181), 44000},
    {"The lens equation", "透镜公式", QColor(46, 139, 87), 64000},
    {"Summary", "小结", QColor(176, 58, 72), 90000},
};

const QColor kInk(29, 36, 51), kMuted(110, 120, 140), kRay(240, 138, 36), kGlass(160, 205, 240),
    kGlassEdge(60, 120, 180), kWhite(255, 255, 255);

// Word wrap is added to whatever flags the caller passes, so a long line breaks inside the box
// instead of running past its right edge.
void Text(QPainter& p, QRectF box, const QString& text, const QFont& font, const QColor& colour,
          int flags = Qt::AlignLeft | Qt::AlignVCenter) {
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, flags | Qt::TextWordWrap, text);
}

// Round caps and joins keep the ends and corners of the thick rays and lens outlines smooth.
QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
  return QPen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
}

// A ray with an arrow head at its end.
void Ray(QPainter& p, QPointF from, QPointF to, const QColor& colour, bool arrow = true) {
  p.setPen(Pen(colour, 6));
  p.drawLine(from, to);
  if (!arrow) return;
  // The ray's direction in radians. The head sits 55% of the way along the ray: its tip is 16
  // units ahead of that point, and its two back corners are 12 units out at ±2.4 rad from the
  // direction.
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  QPointF mid = from + (to - from) * 0.55;
  QPolygonF head;
  head << mid + QPointF(16 * std::cos(a), 16 * std::sin(a))
       << mid + QPointF(12 * std::cos(a + 2.4), 12 * std::sin(a + 2.4))
       << mid + QPointF(12 * std::cos(a - 2.4), 12 * std::sin(a - 2.4));
  // The head is filled with no outline, so its edges are not thickened by the 6-wide pen.
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(head);
  p.setBrush(Qt::NoBrush);
}

// A lens standing on the axis at x: thicker in the middle (converging) or at the rims (diverging).
void Lens(QPainter& p, double x, double cy, double half, double bulge, bool converging) {
  // A converging lens has rims 4 wide, and both sides bow outward to reach bulge at the axis. A
  // diverging lens has rims 22 wide with control points only 6 from the centre, so its sides curve
  // inward and bulge is ignored. The path runs top edge, right side, bottom edge, left side.
  QPainterPath path;
  const double rim = converging ? 4 : 22;
  path.moveTo(x - rim, cy - half);
  path.lineTo(x + rim, cy - half);
  path.quadTo(x + (converging ? bulge : 6), cy, x + rim, cy + half);
  path.lineTo(x - rim, cy + half);
  path.quadTo(x - (converging ? bulge : 6), cy, x - rim, cy - half);
  p.setPen(Pen(kGlassEdge, 3));
  // The glass is translucent (alpha 170), so rays drawn before the lens still show through it.
  p.setBrush(QColor(kGlass.red(), kGlass.green(), kGlass.blue(), 170));
  p.drawPath(path);
  p.setBrush(Qt::NoBrush);
}

void Axis(QPainter& p, double y, double from, double to) {
  p.setPen(Pen(kMuted, 2, Qt::DashLine));
  p.drawLine(QPointF(from, y), QPointF(to, y));
}

void FocusMark(QPainter& p, double x, double y, const QString& label) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(x, y), 7, 7);
  p.setBrush(Qt::NoBrush);
  // The label is centred in an 80-wide box just below the dot.
  Text(p, QRectF(x - 40, y + 12, 80, 36), label, DemoFont(26, true, true), kInk, Qt::AlignCenter);
}

void Bullets(QPainter& p, double x, double y, double width, const std::initializer_list<QString>& lines,
             const std::initializer_list<QColor>& dots) {
  // The dots advance in step with the lines, one colour per line, so the caller must pass at least
  // as many colours as lines.
  auto dot = dots.begin();
  for (const QString& line : lines) {
    p.setPen(Qt::NoPen);
    p.setBrush(*dot++);
    p.drawEllipse(QPointF(x + 12, y + 26), 12, 12);
    p.setBrush(Qt::NoBrush);
    Text(p, QRectF(x + 40, y, width - 40, 96), line, DemoFont(30), kInk, Qt::AlignLeft | Qt::AlignTop);
    // Each bullet takes 150 units, so with three bullets from y 200 the third starts at 500 and
    // its text box ends at 596, above the footer.
    y += 150;
  }
}

void TitleSlide(QPainter& p, const RDemoSlide& s) {
  // A diagonal gradient from the accent to a darker shade of it covers the whole title slide,
  // which has no header band.
  QLinearGradient g(0, 0, W, H);
  g.setColorAt(0, s.Accent);
  g.setColorAt(1, s.Accent.darker(135));
  p.fillRect(QRectF(0, 0, W, H), g);
  Text(p, QRectF(90, 170, 700, 40), "PHYSICS · LESSON 5", DemoFont(24, true), QColor(255, 211, 154));
  Text(p, QRectF(84, 220, 800, 130), s.Title, DemoFont(112, true), kWhite);
  Text(p, QRectF(90, 350, 700, 80), s.Subtitle, DemoFont(60), QColor(200, 235, 240));
  Text(p, QRectF(90, 470, 700, 40), "Ms. Li Wen · Grade 8 · Room 101", DemoFont(28), QColor(220, 240, 245));
  // Light from the left brought to a focus by a lens on the right of the slide.
  const double lx = 800, cy = 560;
  // Three parallel rays 70 apart reach the lens at x 800, and all three meet at (950, cy), 150
  // units past it.
  for (double dy : {-70.0, 0.0, 70.0}) {
    p.setPen(Pen(QColor(255, 211, 154), 5));
    p.drawLine(QPointF(620, cy + dy), QPointF(lx, cy + dy));
    p.drawLine(QPointF(lx, cy + dy), QPointF(lx + 150, cy));
  }
  Lens(p, lx, cy, 110, 34, true);
}

void TwoLenses(QPainter& p) {
  Lens(p, 280, 360, 150, 60, true);
  Lens(p, 740, 360, 150, 0, false);
  Text(p, QRectF(110, 540, 340, 44), "Converging 凸透镜", DemoFont(34, true), kInk, Qt::AlignCenter);
  Text(p, QRectF(110, 588, 340, 80), "thicker in the middle", DemoFont(26), kMuted,
       Qt::AlignHCenter | Qt::AlignTop);
  Text(p, QRectF(570, 540, 340, 44), "Diverging 凹透镜", DemoFont(34, true), kInk, Qt::AlignCenter);
  Text(p, QRectF(570, 588, 340, 80), "thinner in the middle", DemoFont(26), kMuted,
       Qt::AlignHCenter | Qt::AlignTop);
}

void Converging(QPainter& p) {
  // f is the focal length in canvas units, and the two foci are marked at lx ± f.
  const double lx = 470, cy = 400, f = 260;
  Axis(p, cy, 60, 960);
  for (double dy : {-120.0, -60.0, 60.0, 120.0}) {
    Ray(p, QPointF(80, cy + dy), QPointF(lx, cy + dy), kRay);
    // Each ray ends at (lx + 1.45f, cy − 0.45dy), so it crosses the axis 1/1.45 of the way along,
    // at exactly x = lx + f. For dy = 120 the ray ends at x 847, 54 above the axis.
    Ray(p, QPointF(lx, cy + dy), QPointF(lx + f * 1.45, cy - dy * 0.45), kRay);
  }
  // The ray along the axis passes straight through and is drawn without an arrow.
  Ray(p, QPointF(80, cy), QPointF(lx + f + 200, cy), kRay, false);
  // The lens is drawn after the rays, so its translucent glass lies over them.
  Lens(p, lx, cy, 170, 46, true);
  FocusMark(p, lx + f, cy, "F");
  FocusMark(p, lx - f, cy, "F");
  Text(p, QRectF(80, 620, 860, 80), "Parallel rays meet at the focus F.  平行光会聚于焦点 F。", DemoFont(30),
       kInk, Qt::AlignCenter);
}

void Diverging(QPainter& p) {
  const double lx = 470, cy = 390, f = 320;
  Axis(p, cy, 60, 960);
  for (double dy : {-90.0, -45.0, 45.0, 90.0}) {
    Ray(p, QPointF(80, cy + dy), QPointF(lx, cy + dy), kRay);
    // After the lens each ray leaves as if it came from the focus on the near side.
    const double slope = dy / f;
    // A slope of dy/f makes the outgoing line, extended backwards, pass through (lx − f, cy). For
    // dy = 90 the ray ends at x 880, about 205 below the axis.
    Ray(p, QPointF(lx, cy + dy), QPointF(880, cy + dy + slope * (880 - lx)), kRay);
    p.setPen(Pen(kRay, 2.5, Qt::DashLine));
    // A thin dashed line from the virtual focus to the point where the ray meets the lens shows
    // where the ray seems to come from.
    p.drawLine(QPointF(lx - f, cy), QPointF(lx, cy + dy));
  }
  Lens(p, lx, cy, 170, 0, false);
  FocusMark(p, lx - f, cy, "F");
  Text(p, QRectF(80, 620, 860, 80), "The rays spread as if they came from F.  光线好像从 F 发出。",
       DemoFont(30), kInk, Qt::AlignCenter);
}

void LensEquation(QPainter& p) {
  // 1/f = 1/u + 1/v, written as fractions.
  auto fraction = [&](double x, const QString& below) {
    Text(p, QRectF(x, 190, 80, 80), "1", DemoFont(64, false, true), kInk, Qt::AlignCenter);
    p.setPen(Pen(kInk, 4));
    p.drawLine(QPointF(x + 10, 276), QPointF(x + 70, 276));
    Text(p, QRectF(x, 280, 80, 80), below, DemoFont(64, false, true), kInk, Qt::AlignCenter);
  };
  fraction(250, "f");
  Text(p, QRectF(340, 230, 80, 90), "=", DemoFont(64), kInk, Qt::AlignCenter);
  fraction(430, "u");
  Text(p, QRectF(520, 230, 80, 90), "+", DemoFont(64), kInk, Qt::AlignCenter);
  fraction(610, "v");
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(232, 245, 236));
  // A pale green panel under the equation holds the worked example.
  p.drawRoundedRect(QRectF(110, 420, 804, 250), 18, 18);
  p.setBrush(Qt::NoBrush);
  Text(p, QRectF(150, 440, 740, 50), "Example 例题:  f = 10 cm,  u = 30 cm", DemoFont(30, true), kInk);
  Text(p, QRectF(150, 500, 740, 50), "1/v = 1/10 − 1/30 = 1/15", DemoFont(30), kInk);
  Text(p, QRectF(150, 560, 740, 60), "v = 15 cm: a real image  成实像", DemoFont(30, true),
       QColor(46, 139, 87));
}

void Summary(QPainter& p) {
  Bullets(p, 110, 200, 800,
          {"A converging lens brings parallel light to a focus.  凸透镜会聚光线。",
           "A diverging lens spreads light out from a virtual focus.  凹透镜发散光线。",
           "1/f = 1/u + 1/v tells where the image forms.  透镜公式确定像的位置。"},
          {kRay, QColor(122, 79, 181), QColor(46, 139, 87)});
}

void ContentSlide(QPainter& p, int index, const RDemoSlide& s) {
  p.fillRect(QRectF(0, 0, W, H), kWhite);
  p.fillRect(QRectF(0, 0, W, HeaderH), s.Accent);
  Text(p, QRectF(56, 14, 900, 62), s.Title, DemoFont(48, true), kWhite);
  Text(p, QRectF(58, 72, 900, 36), s.Subtitle, DemoFont(28), QColor(255, 255, 255, 215));
  // Any index other than 1 to 4 draws the summary; in kSlides that is only index 5, because
  // DemoSlide has already rejected indices out of range.
  switch (index) {
    case 1:
      TwoLenses(p);
      break;
    case 2:
      Converging(p);
      break;
    case 3:
      Diverging(p);
      break;
    case 4:
      LensEquation(p);
      break;
    default:
      Summary(p);
      break;
  }
  p.setPen(Pen(QColor(225, 229, 236), 2));
  p.drawLine(QPointF(56, FooterY - 10), QPointF(W - 56, FooterY - 10));
  Text(p, QRectF(56, FooterY, 600, 30), "Physics · Lesson 5 · Lenses", DemoFont(20), kMuted);
  // The page number leaves out the title slide: with six slides, slide 1 shows 1 / 5 and the
  // summary shows 5 / 5.
  Text(p, QRectF(W - 256, FooterY, 200, 30), QString("%1 / %2").arg(index).arg(DemoSlideCount() - 1),
       DemoFont(20), kMuted, Qt::AlignRight | Qt::AlignVCenter);
}

void LiveOverlay(QPainter& p, const RLiveOverlay& live) {
  // Whole seconds since the start. Minutes and seconds get two digits each and minutes do not
  // wrap, so 125400 ms shows LIVE 02:05.
  const std::uint32_t s = live.ElapsedMs / 1000;
  const QString clock = QString("LIVE  %1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
  const QRectF badge(W - 276, 32, 230, 54);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 40, 40));
  p.drawRoundedRect(badge, 27, 27);
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(badge.left() + 28, badge.center().y()), 8, 8);
  p.setBrush(Qt::NoBrush);
  Text(p, badge.adjusted(46, 0, -10, 0), clock, DemoFont(24, true), kWhite);
  // The teacher's pointer goes round the middle of the slide, a little further each frame.
  const double a = live.ElapsedMs / 1000.0 * 0.9;
  // The pointer circles an ellipse with semi-axes 260 and 150 about (512, 420) at 0.9 rad per
  // second, about once every 7 s; at 0 ms it is at (772, 420).
  const QPointF at(W / 2 + 260 * std::cos(a), 420 + 150 * std::sin(a));
  // The red glow fades from nearly opaque at its centre to fully transparent at radius 30.
  QRadialGradient glow(at, 30);
  glow.setColorAt(0, QColor(255, 40, 40, 230));
  glow.setColorAt(0.35, QColor(255, 40, 40, 140));
  glow.setColorAt(1, QColor(255, 40, 40, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(at, 30, 30);
  p.setBrush(Qt::NoBrush);
}

}  // namespace

// The pixel size is rounded to the nearest whole pixel, so 26.5 becomes 27; the families are
// listed in order of preference.
QFont DemoFont(double px, bool bold, bool italic) {
  QFont f;
  f.setFamilies(QStringList{"Noto Sans", "DejaVu Sans", "WenQuanYi Micro Hei"});
  f.setPixelSize(static_cast<int>(std::lround(px)));
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

int DemoSlideCount() {
  return static_cast<int>(std::size(kSlides));
}

// Throws std::out_of_range for any index outside 0 to DemoSlideCount() − 1, so RenderDemoSlide is
// range-checked through this call.
const RDemoSlide& DemoSlide(int index) {
  if (index < 0 || index >= DemoSlideCount())
    throw std::out_of_range("no demonstration slide " + std::to_string(index));
  return kSlides[index];
}

QImage RenderDemoSlide(int index, QSize size, const RLiveOverlay* live) {
  const RDemoSlide& s = DemoSlide(index);
  // QImage does not initialise its pixels, so the image is filled white before any drawing.
  QImage image(size, QImage::Format_RGB32);
  image.fill(kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Width and height are scaled separately, so a size that is not 4:3 stretches the slide; at 512
  // x 384 both factors are 0.5.
  p.scale(size.width() / W, size.height() / H);
  if (index == 0)
    TitleSlide(p, s);
  else
    ContentSlide(p, index, s);
  // The overlay is drawn last, on top of whichever slide was drawn.
  if (live) LiveOverlay(p, *live);
  return image;
}

}  // namespace lecture
