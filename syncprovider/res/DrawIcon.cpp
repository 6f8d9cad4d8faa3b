// Draws the provider's icon 101 (a handheld beside two arrows going round) at 16, 24 and 32 pixels
// as 101_<size>.png, each from one drawing on a 32-unit grid. This program is not part of the
// build; after changing the drawing, run it from syncprovider/res:
//   g++ -std=c++20 -fPIC DrawIcon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw-provider-icon
//   QT_QPA_PLATFORM=offscreen /tmp/draw-provider-icon .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(40, 44, 60);
const QColor kGreen(46, 160, 67);
const QColor kBlue(40, 110, 200);
const QColor kScreen(214, 236, 214);
const QColor kCase(120, 128, 140);

// An arc of the circle round the middle, with its arrow head at the end.
void RoundArrow(QPainter& p, const QColor& color, qreal startDegrees) {
  const QRectF circle(5, 5, 22, 22);
  QPainterPath arc;
  arc.arcMoveTo(circle, startDegrees);
  arc.arcTo(circle, startDegrees, 140);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(arc);
  const QPointF tip = arc.currentPosition();
  const qreal angle = arc.angleAtPercent(1.0);
  p.save();
  p.translate(tip);
  p.rotate(-angle);
  QPainterPath head;
  head.moveTo(4.5, 0);
  head.lineTo(-2.5, -4.5);
  head.lineTo(-2.5, 4.5);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(head);
  p.restore();
}

void Handheld(QPainter& p) {
  p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kCase);
  p.drawRoundedRect(QRectF(11.5, 9, 9, 14), 2, 2);
  p.setBrush(kScreen);
  p.drawRect(QRectF(13.2, 11, 5.6, 7));
  p.setBrush(kInk);
  p.drawEllipse(QRectF(15.2, 19.6, 1.6, 1.6));
}

QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  RoundArrow(p, kGreen, 20);
  RoundArrow(p, kBlue, 200);
  Handheld(p);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
  for (int size : {16, 24, 32})
    if (!DrawIcon(size).save(QString("%1/101_%2.png").arg(root).arg(size))) return 1;
  return 0;
}
