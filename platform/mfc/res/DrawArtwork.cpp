// Draws the program's artwork: every icon at 16, 24 and 32 pixels (icons/<id>_<size>.png) and the
// bitmaps (bitmaps/<id>.png). Each icon is drawn once on a 32-unit grid and scaled, so the three
// sizes agree; strokes are thick enough to stay legible at 24 pixels. This program is not part of
// the build; after changing a drawing, run it from platform/mfc/res:
//   g++ -std=c++20 -fPIC DrawArtwork.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw-artwork
//   QT_QPA_PLATFORM=offscreen /tmp/draw-artwork .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace {

// These colours are shared by many drawings, so changing one recolours several icons at once. Pens
// drawn with the ink colour carry the outlines, while fills used by a single icon stay inside that
// icon.
const QColor kInk(40, 44, 60);
const QColor kGreen(46, 160, 67);
const QColor kRed(207, 52, 52);
const QColor kBlue(40, 110, 200);
const QColor kApple(214, 48, 49);
const QColor kLeaf(60, 150, 60);
const QColor kPaper(250, 250, 246);
const QColor kSteel(120, 128, 140);

// Sets the pen but leaves the brush alone, so callers choose the fill afterwards. The width is in
// grid units and scales with the painter: 2.0 becomes 1 pixel at size 16, 1.5 at 24 and 2 at 32.
void Outline(QPainter& p, qreal width = 2.0) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void Badge(QPainter& p, const QColor& color, bool plus) {
  // A round badge in the lower right corner with a plus or a cross.
  Outline(p, 1.5);
  p.setBrush(color);
  p.drawEllipse(QRectF(18, 18, 13, 13));
  // The pen turns white after the circle is drawn, otherwise the circle's rim would be white too.
  // Both symbols are centred on (24.5, 24.5), the centre of the circle.
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  if (plus) {
    p.drawLine(QPointF(24.5, 21), QPointF(24.5, 28));
    p.drawLine(QPointF(21, 24.5), QPointF(28, 24.5));
  } else {
    // The cross spans 5 units on each axis, so its diagonal strokes are about 7.1 long and match
    // the 7-unit strokes of the plus.
    p.drawLine(QPointF(22, 22), QPointF(27, 27));
    p.drawLine(QPointF(27, 22), QPointF(22, 27));
  }
}

// The badge's scheme at full icon size, centred on (16, 16). The strokes of the plus are 14 units
// long and those of the cross span 10 by 10, about 14.1.
void Sign(QPainter& p, const QColor& color, bool plus) {
  Outline(p);
  p.setBrush(color);
  p.drawEllipse(QRectF(3, 3, 26, 26));
  p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
  if (plus) {
    p.drawLine(QPointF(16, 9), QPointF(16, 23));
    p.drawLine(QPointF(9, 16), QPointF(23, 16));
  } else {
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
  }
}

void Apple(QPainter& p, QRectF box) {
  // An apple filling `box`, with a stalk and a leaf.
  const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
  // The outline runs from the dip at the top down the left side to the notch at the bottom, then
  // back up the right. The right half mirrors the left, each x fraction f becoming 1 - f (0.12 and
  // 0.88), so change both together. Control points beyond the box, such as -0.05 and 1.02, merely
  // pull the curve, which itself stays inside.
  QPainterPath body;
  body.moveTo(x + w * 0.5, y + h * 0.28);
  body.cubicTo(x + w * 0.2, y + h * 0.08, x - w * 0.05, y + h * 0.4, x + w * 0.12, y + h * 0.78);
  body.cubicTo(x + w * 0.25, y + h * 1.02, x + w * 0.42, y + h * 0.98, x + w * 0.5, y + h * 0.92);
  body.cubicTo(x + w * 0.58, y + h * 0.98, x + w * 0.75, y + h * 1.02, x + w * 0.88, y + h * 0.78);
  body.cubicTo(x + w * 1.05, y + h * 0.4, x + w * 0.8, y + h * 0.08, x + w * 0.5, y + h * 0.28);
  // The pen width does not follow the box: a small apple, as on the calendar, gets the same 2-unit
  // outline as a full-size one.
  Outline(p);
  p.setBrush(kApple);
  p.drawPath(body);
  p.drawLine(QPointF(x + w * 0.5, y + h * 0.28), QPointF(x + w * 0.56, y + h * 0.05));
  p.setBrush(kLeaf);
  p.drawEllipse(QRectF(x + w * 0.58, y, w * 0.28, h * 0.16));
}

// Positions are fractions of the box, but corner radii and outline are fixed grid units. Painting
// order matters: the bar goes first, so the inner plates (0.17 to 0.28 on the left) cover its ends
// at 0.25 and 0.75 and also overlap the outer plates.
void Dumbbell(QPainter& p, QRectF box) {
  const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
  Outline(p);
  p.setBrush(kSteel);
  p.drawRect(QRectF(x + w * 0.25, y + h * 0.4, w * 0.5, h * 0.2));
  p.setBrush(QColor(60, 64, 76));
  p.drawRoundedRect(QRectF(x + w * 0.03, y + h * 0.12, w * 0.18, h * 0.76), 2, 2);
  p.drawRoundedRect(QRectF(x + w * 0.79, y + h * 0.12, w * 0.18, h * 0.76), 2, 2);
  p.drawRoundedRect(QRectF(x + w * 0.17, y + h * 0.24, w * 0.11, h * 0.52), 1.5, 1.5);
  p.drawRoundedRect(QRectF(x + w * 0.72, y + h * 0.24, w * 0.11, h * 0.52), 1.5, 1.5);
}

// The red header ends at y 12, which leaves y 12 to 29 for whatever the caller draws on the page.
// The pen is left as the thick ring pen, so callers set their own.
void Calendar(QPainter& p) {
  Outline(p);
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(3, 5, 26, 24), 3, 3);
  p.setBrush(kRed);
  p.drawRect(QRectF(3, 5, 26, 7));
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 2.5), QPointF(10, 8));
  p.drawLine(QPointF(22, 2.5), QPointF(22, 8));
}

// Rules start 5 units below the top and are 4.5 apart, with no check against the bottom edge.
// Three rules reach 14 units down, so the box must be taller than that; a count of zero gives a
// blank sheet.
void Sheet(QPainter& p, QRectF box, int lines) {
  Outline(p);
  p.setBrush(kPaper);
  p.drawRect(box);
  p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::FlatCap));
  for (int i = 0; i < lines; ++i) {
    const qreal y = box.top() + 5 + i * 4.5;
    p.drawLine(QPointF(box.left() + 3.5, y), QPointF(box.right() - 3.5, y));
  }
}

void Arrow(QPainter& p, bool right) {
  QPainterPath path;
  const qreal s = right ? 1 : -1;
  // Mirrors x about the centre line when s is -1: the point of the arrow at x 28 moves to 16 - 12
  // = 4. One set of coordinates thus serves both directions.
  auto pt = [&](qreal x, qreal y) { return QPointF(16 + s * (x - 16), y); };
  path.moveTo(pt(4, 12));
  path.lineTo(pt(16, 12));
  path.lineTo(pt(16, 5));
  path.lineTo(pt(28, 16));
  path.lineTo(pt(16, 27));
  path.lineTo(pt(16, 20));
  path.lineTo(pt(4, 20));
  path.closeSubpath();
  Outline(p);
  p.setBrush(kBlue);
  p.drawPath(path);
}

// Every icon, drawn on a 32 x 32 grid.
const std::map<int, std::function<void(QPainter&)>> kIcons = {
    {128, [](QPainter& p) {  // the application: a heart with a pulse on green
       Outline(p);
       p.setBrush(kGreen);
       p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
       QPainterPath heart;
       heart.moveTo(16, 26);
       heart.cubicTo(4, 18, 5, 7, 11, 7);
       heart.cubicTo(14, 7, 16, 10, 16, 11);
       heart.cubicTo(16, 10, 18, 7, 21, 7);
       heart.cubicTo(27, 7, 28, 18, 16, 26);
       // Without switching the pen off, the heart would get the ink outline still set from the
       // background.
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       p.drawPath(heart);
       // The pulse has the background's green, so it looks cut out of the white heart. A polyline
       // is not filled, so the white brush does not matter here.
       p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       p.drawPolyline(QPolygonF({QPointF(7, 16), QPointF(12, 16), QPointF(14, 12), QPointF(17, 20),
                                 QPointF(19, 15), QPointF(25, 15)}));
     }},
    {141, [](QPainter& p) { Apple(p, QRectF(4, 3, 24, 26)); }},
    {142, [](QPainter& p) {
       Calendar(p);
       // The box spans y 13 to 27, below the calendar's header and above its lower edge.
       Apple(p, QRectF(10, 13, 12, 14));
     }},
    {143, [](QPainter& p) {
       // exercise sets: dumbbells stacked as a set
       Dumbbell(p, QRectF(1, 1, 30, 15));
       Dumbbell(p, QRectF(1, 16, 30, 15));
     }},
    {166, [](QPainter& p) { Dumbbell(p, QRectF(1, 5, 30, 22)); }},
    {196, [](QPainter& p) {  // calculate: a calculator
       Outline(p);
       p.setBrush(QColor(90, 96, 110));
       p.drawRoundedRect(QRectF(5, 2, 22, 28), 3, 3);
       p.setBrush(QColor(190, 230, 190));
       p.drawRect(QRectF(8, 5, 16, 7));
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       // Columns start at 8.5, 14 and 19.5, the last ending at 23.5; rows start at 15, 19.8 and
       // 24.6, the last ending at 28, inside the body's edge at 30.
       for (int row = 0; row < 3; ++row)
         for (int col = 0; col < 3; ++col) p.drawRect(QRectF(8.5 + col * 5.5, 15 + row * 4.8, 4, 3.4));
     }},
    {205, [](QPainter& p) { Sign(p, kGreen, true); }},
    {206, [](QPainter& p) {  // edit: a pencil
       // Moving the origin to the centre first makes the rotation turn about the middle of the
       // icon. The pencil is then drawn flat along the x axis, and its tip at (-16, 0) lands near
       // (4.7, 27.3), at the lower left. The transform stays changed, so anything drawn after this
       // on the same painter needs a save and restore around it.
       p.translate(16, 16);
       p.rotate(-45);
       Outline(p);
       p.setBrush(QColor(245, 190, 40));
       p.drawRect(QRectF(-10, -4.5, 18, 9));
       p.setBrush(QColor(240, 150, 160));
       p.drawRect(QRectF(8, -4.5, 5, 9));
       p.setBrush(QColor(240, 220, 180));
       QPainterPath tip;
       tip.moveTo(-10, -4.5);
       tip.lineTo(-16, 0);
       tip.lineTo(-10, 4.5);
       tip.closeSubpath();
       p.drawPath(tip);
     }},
    {207, [](QPainter& p) { Sign(p, kRed, false); }},
    {213, [](QPainter& p) { Arrow(p, false); }},
    {214, [](QPainter& p) { Arrow(p, true); }},
    {215, [](QPainter& p) {  // search: a magnifier
       // The handle comes first so that the lens covers its inner end: (19, 19) is about 9.2 from
       // the lens centre, within the radius of 9.5.
       p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
       p.drawLine(QPointF(19, 19), QPointF(28, 28));
       Outline(p, 2.5);
       p.setBrush(QColor(190, 220, 250));
       p.drawEllipse(QRectF(3, 3, 19, 19));
     }},
    {216, [](QPainter& p) {  // daily summary: a sheet with a total
       Sheet(p, QRectF(5, 2, 22, 28), 3);
       // The sheet's three rules lie at y 7, 11.5 and 16, so the closing rule at 20 and the green
       // line at 25 fall below them.
       p.setPen(QPen(kInk, 2));
       p.drawLine(QPointF(9, 20), QPointF(23, 20));
       p.setPen(QPen(kGreen, 2.5));
       p.drawLine(QPointF(12, 25), QPointF(23, 25));
     }},
    {218, [](QPainter& p) {
       Apple(p, QRectF(2, 2, 22, 24));
       Badge(p, kGreen, true);
     }},
    {219, [](QPainter& p) {
       Dumbbell(p, QRectF(1, 2, 26, 18));
       Badge(p, kGreen, true);
     }},
    {220, [](QPainter& p) {  // journal: a ringed notebook
       Outline(p);
       p.setBrush(QColor(70, 120, 180));
       p.drawRoundedRect(QRectF(6, 2, 22, 28), 2, 2);
       p.setBrush(kPaper);
       p.drawRect(QRectF(12, 7, 12, 7));
       p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
       // The rings sit at y 7, 13, 19 and 25 and straddle the cover's left edge at x 6.
       for (int i = 0; i < 4; ++i) p.drawLine(QPointF(3, 7 + i * 6), QPointF(9, 7 + i * 6));
     }},
    {221, [](QPainter& p) {  // fitness tools: a bathroom scale
       Outline(p);
       p.setBrush(QColor(230, 232, 236));
       p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
       p.setBrush(Qt::white);
       p.drawEllipse(QRectF(9, 7, 14, 10));
       p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
       p.drawLine(QPointF(16, 14), QPointF(19, 9.5));
       p.setPen(Qt::NoPen);
       p.setBrush(QColor(150, 156, 168));
       p.drawRoundedRect(QRectF(7, 20, 7, 6), 2, 2);
       p.drawRoundedRect(QRectF(18, 20, 7, 6), 2, 2);
     }},
    {238, [](QPainter& p) {  // daily tracking: a calendar with a tick
       Calendar(p);
       p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       // The tick's highest point is at y 15; half the 3.5 pen width brings it to 13.25, still
       // clear of the header.
       p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(14, 25), QPointF(23, 15)}));
     }},
    {239, [](QPainter& p) {  // meals: a plate between fork and knife
       Outline(p);
       p.setBrush(Qt::white);
       p.drawEllipse(QRectF(7, 5, 22, 22));
       p.setBrush(QColor(235, 235, 240));
       p.drawEllipse(QRectF(12, 10, 12, 12));
       p.setPen(QPen(kSteel, 2.5, Qt::SolidLine, Qt::RoundCap));
       p.drawLine(QPointF(3.5, 4), QPointF(3.5, 28));
       p.setPen(QPen(kSteel, 1.5, Qt::SolidLine, Qt::RoundCap));
       p.drawLine(QPointF(2, 4), QPointF(2, 10));
       p.drawLine(QPointF(5, 4), QPointF(5, 10));
     }},
    {240, [](QPainter& p) {  // users and plans: a person
       Outline(p);
       p.setBrush(QColor(90, 140, 210));
       QPainterPath body;
       body.moveTo(4, 30);
       // The control points at y 19 pull the shoulders up to 0.25 * 30 + 0.75 * 19 = 21.75, which
       // leaves a gap below the head, whose edge is at 16. Closing the path draws the straight
       // lower edge.
       body.cubicTo(4, 19, 28, 19, 28, 30);
       body.closeSubpath();
       p.drawPath(body);
       p.setBrush(QColor(245, 205, 170));
       p.drawEllipse(QRectF(10, 3, 12, 13));
     }},
    {241, [](QPainter& p) {
       Calendar(p);
       Dumbbell(p, QRectF(6, 13, 20, 14));
     }},
    {242, [](QPainter& p) {  // charts: a line over two axes
       Outline(p);
       p.setBrush(Qt::white);
       p.drawRect(QRectF(3, 3, 26, 26));
       p.setPen(QPen(kInk, 2));
       p.drawLine(QPointF(7, 6), QPointF(7, 25));
       p.drawLine(QPointF(7, 25), QPointF(26, 25));
       p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(14, 14), QPointF(18, 18), QPointF(25, 8)}));
     }},
    {249, [](QPainter& p) {  // daily values: a table
       Outline(p);
       p.setBrush(Qt::white);
       p.drawRect(QRectF(3, 4, 26, 24));
       p.setBrush(QColor(120, 170, 220));
       p.drawRect(QRectF(3, 4, 26, 6));
       p.setPen(QPen(kInk, 1.5));
       // The header ends at y 10, and lines at 16 and 22 split the rest, down to 28, into three
       // rows of 6 units.
       for (int i = 1; i < 3; ++i) p.drawLine(QPointF(3, 10 + i * 6), QPointF(29, 10 + i * 6));
       p.drawLine(QPointF(14, 4), QPointF(14, 28));
     }},
    {250, [](QPainter& p) {  // cut: scissors
       // The blades mirror each other about x 16 and are drawn before the handles, which hide
       // their lower ends.
       p.setPen(QPen(kSteel, 4.5, Qt::SolidLine, Qt::RoundCap));
       p.drawLine(QPointF(11, 18), QPointF(24, 3));
       p.drawLine(QPointF(21, 18), QPointF(8, 3));
       Outline(p, 2.5);
       p.setBrush(kRed);
       p.drawEllipse(QRectF(2, 17, 12, 12));
       p.drawEllipse(QRectF(18, 17, 12, 12));
       // The holes are painted opaque white, not left transparent, so they stay white on any
       // background.
       p.setBrush(Qt::white);
       p.drawEllipse(QRectF(5.5, 20.5, 5, 5));
       p.drawEllipse(QRectF(21.5, 20.5, 5, 5));
     }},
    {251, [](QPainter& p) {  // copy: two sheets
       Sheet(p, QRectF(3, 2, 17, 21), 3);
       // Drawn second so that it hides the lower right part of the first sheet.
       Sheet(p, QRectF(12, 9, 17, 21), 3);
     }},
    {252, [](QPainter& p) {  // paste: a clipboard
       Outline(p);
       p.setBrush(QColor(170, 120, 70));
       p.drawRoundedRect(QRectF(4, 4, 24, 26), 2, 2);
       p.setBrush(kPaper);
       p.drawRect(QRectF(8, 9, 16, 18));
       p.setBrush(kSteel);
       p.drawRoundedRect(QRectF(11, 2, 10, 6), 2, 2);
       p.setPen(QPen(kBlue, 1.8));
       for (int i = 0; i < 3; ++i) p.drawLine(QPointF(11, 14 + i * 4.5), QPointF(21, 14 + i * 4.5));
     }},
    {267, [](QPainter& p) {  // help: a question mark
       Outline(p);
       p.setBrush(kBlue);
       p.drawEllipse(QRectF(3, 3, 26, 26));
       QPainterPath mark;
       mark.moveTo(11.5, 12.5);
       mark.cubicTo(11.5, 6.5, 21, 6.5, 21, 12);
       mark.cubicTo(21, 16, 16, 16, 16, 20);
       p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       // Filling a path treats it as closed, even an open one like this, so the brush is switched
       // off to leave just the stroke.
       p.setBrush(Qt::NoBrush);
       p.drawPath(mark);
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       p.drawEllipse(QRectF(14, 22, 4, 4));
     }},
};

QImage DrawIcon(const std::function<void(QPainter&)>& draw, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new image has undefined pixels, so it must be cleared before the first stroke; the unpainted
  // area then stays transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 32-unit grid to the requested size, so the drawing code never sees pixels: at size 24
  // the factor is 0.75.
  p.scale(size / 32.0, size / 32.0);
  draw(p);
  return image;
}

// The chart's scroll arrows, 21 x 21, in the click areas the chart tests.
QImage DrawScrollArrows() {
  QImage image(21, 21, QImage::Format_RGB32);
  image.fill(QColor(236, 236, 236));
  QPainter p(&image);
  p.setPen(QColor(160, 160, 160));
  // A one-pixel outline covers one pixel more than the given width and height, so 20 by 20 frames
  // the full 21 by 21 image.
  p.drawRect(0, 0, 20, 20);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 60));
  p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(14, 5), QPoint(7, 5)}));    // up
  p.drawPolygon(QPolygon({QPoint(7, 16), QPoint(14, 16), QPoint(10, 20)}));  // down
  p.drawPolygon(QPolygon({QPoint(1, 10), QPoint(5, 7), QPoint(5, 14)}));     // left
  p.drawPolygon(QPolygon({QPoint(16, 7), QPoint(20, 10), QPoint(16, 14)}));  // right
  // Painting is finished before the pixels are converted. There is no antialiasing here, so the
  // picture holds three greys and fits easily into an indexed colour table.
  p.end();
  return image.convertToFormat(QImage::Format_Indexed8);
}

// The welcome picture, 694 x 462.
QImage DrawWelcome() {
  QImage image(694, 462, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 462);
  sky.setColorAt(0, QColor(232, 242, 234));
  sky.setColorAt(1, QColor(196, 222, 204));
  // The gradient covers the whole image, which is why no separate fill is needed first.
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QRectF(-120, 300, 520, 300));
  p.drawEllipse(QRectF(330, 320, 520, 280));
  // The three subjects of the program: food, exercise and progress.
  auto place = [&](int id, QRectF box) {
    // The drawings change pen, brush and sometimes the transform, so the painter's state is
    // restored after each one; otherwise the offsets would add up. A 128-pixel box scales by 4,
    // turning a 2-unit outline into 8 pixels. An id that is not in the map makes at() throw, so
    // the ids used below must stay in it.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    kIcons.at(id)(p);
    p.restore();
  };
  // Boxes 128 wide with gaps of 45 leave a margin of 110 on both sides: 110 + 3 * 128 + 2 * 45 +
  // 110 = 694.
  place(141, QRectF(110, 250, 128, 128));
  place(166, QRectF(283, 250, 128, 128));
  place(242, QRectF(456, 250, 128, 128));
  // If this font is not installed, Qt substitutes another, so the lettering can differ between
  // machines.
  QFont title("DejaVu Sans", 44, QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(34, 110, 52));
  p.drawText(QRect(0, 60, 694, 80), Qt::AlignCenter, "Trimvantage");
  QFont subtitle("DejaVu Sans", 16);
  p.setFont(subtitle);
  p.setPen(QColor(60, 70, 80));
  p.drawText(QRect(0, 140, 694, 40), Qt::AlignCenter, "Diet and exercise, day by day");
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing text with QFont needs a QGuiApplication, so it is created before any picture.
  QGuiApplication app(argc, argv);
  const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
  // Saving does not create folders: icons and bitmaps must already exist under the root. The first
  // failed save ends the run with exit code 1, and files written before it remain. With the
  // default root, id 128 at size 16 goes to ./icons/128_16.png.
  for (const auto& [id, draw] : kIcons)
    for (int size : {16, 24, 32})
      if (!DrawIcon(draw, size).save(QString("%1/icons/%2_%3.png").arg(root).arg(id).arg(size))) return 1;
  if (!DrawScrollArrows().save(root + "/bitmaps/226.png")) return 1;
  if (!DrawWelcome().save(root + "/bitmaps/263.png")) return 1;
  return 0;
}
