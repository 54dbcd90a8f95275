// Draws every picture of the client into a folder: drawpics <out-dir>
// The pictures are committed; run this again after changing a drawing.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

const QColor kBlue(22, 155, 213);
const QColor kDeepBlue(14, 104, 150);

// The fill is needed because a new QImage holds uninitialised memory; without it, the parts a
// drawing leaves bare would show garbage.
QImage Canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The file format follows from the path's suffix. A failure is printed and returned, not fatal, so
// the caller can go on with the other pictures.
bool Save(const QImage& img, const QString& path) {
    QImageWriter writer(path);
    if (!writer.write(img)) {
        std::fprintf(stderr, "drawpics: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// The painter lives only for this call, so painting has ended before the image is returned, copied
// or saved.
void Draw(QImage& img, const std::function<void(QPainter&)>& fn) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fn(p);
}

// The logo: a rounded square in the title blue with a white box outline and a signal arc. The tray draws it in
// the colour of its state.
QImage Logo(int size, const QColor& base = kBlue, const QColor& deep = kDeepBlue) {
    QImage img = Canvas(size, size);
    Draw(img, [&](QPainter& p) {
        const qreal s = size;
        QLinearGradient g(0, 0, 0, s);
        g.setColorAt(0, base.lighter(115));
        g.setColorAt(1, deep);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
        // The stroke scales with the picture, 2.56 px at size 32, but never gets thinner than 1.5
        // px, which takes over below about 19 px.
        QPen pen(Qt::white, qMax<qreal>(1.5, s * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.48, s * 0.56, s * 0.30), s * 0.05, s * 0.05);
        // With the round cap a point comes out as a disc as wide as the pen.
        p.drawPoint(QPointF(s * 0.34, s * 0.63));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from
        // 45 over 90 degrees is the top quarter of the circle.
        p.drawArc(QRectF(s * 0.30, s * 0.16, s * 0.40, s * 0.40), 45 * 16, 90 * 16);
        p.drawArc(QRectF(s * 0.40, s * 0.27, s * 0.20, s * 0.20), 45 * 16, 90 * 16);
    });
    return img;
}

// A shaded disc, with an optional mark painted over it by the same painter; an empty function
// means a plain disc. The gradient's centre lies up and left of the middle, which gives the
// highlight.
QImage Dot(const QColor& fill, const std::function<void(QPainter&)>& mark = {}) {
    QImage img = Canvas(32, 32);
    Draw(img, [&](QPainter& p) {
        QRadialGradient g(QPointF(12, 11), 20);
        g.setColorAt(0, fill.lighter(140));
        g.setColorAt(1, fill);
        p.setPen(QPen(fill.darker(130), 1.5));
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        if (mark) mark(p);
    });
    return img;
}

QImage CheckBox(bool checked) {
    QImage img = Canvas(16, 16);
    Draw(img, [checked](QPainter& p) {
        p.setPen(QPen(checked ? kBlue : QColor(150, 150, 150), 1));
        p.setBrush(checked ? kBlue : QColor(Qt::white));
        // The half-pixel inset puts the 1 px outline exactly on the border pixels: centred on 0.5,
        // it covers 0 to 1.
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
        if (checked) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(3.5, 8.5);
            tick.lineTo(6.5, 11.5);
            tick.lineTo(12.5, 4.5);
            p.drawPath(tick);
        }
    });
    return img;
}

QImage Person(const QColor& color, int size) {
    QImage img = Canvas(size, size);
    Draw(img, [&](QPainter& p) {
        const qreal s = size;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(s * 0.30, s * 0.08, s * 0.40, s * 0.40));
        QPainterPath body;
        body.moveTo(s * 0.08, s * 0.96);
        // The curve rises only part of the way to its control points: its top is at 0.675 of the
        // size, clear of the head, which ends at 0.48.
        body.cubicTo(s * 0.08, s * 0.58, s * 0.92, s * 0.58, s * 0.92, s * 0.96);
        body.closeSubpath();
        p.drawPath(body);
    });
    return img;
}

QImage Lock(const QColor& color, int size) {
    QImage img = Canvas(size, size);
    Draw(img, [&](QPainter& p) {
        const qreal s = size;
        p.setPen(QPen(color, s * 0.11));
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse whose middle is at 0.33 of the height, which is where the
        // two straight legs take over. They run to 0.45, just inside the body that starts at 0.44,
        // so no gap shows.
        p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.50), 0, 180 * 16);
        p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
        p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.50), s * 0.08, s * 0.08);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(s * 0.44, s * 0.58, s * 0.12, s * 0.12));
    });
    return img;
}

QImage Close() {
    QImage img = Canvas(12, 12);
    Draw(img, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1, 1), QPointF(11, 11));
        p.drawLine(QPointF(11, 1), QPointF(1, 11));
    });
    return img;
}

QImage Minimise() {
    QImage img = Canvas(12, 12);
    Draw(img, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        // 6.5 is the middle of a pixel row, so the stroke lies evenly around that row.
        p.drawLine(QPointF(1, 6.5), QPointF(11, 6.5));
    });
    return img;
}

QImage Gear() {
    QImage img = Canvas(16, 16);
    Draw(img, [](QPainter& p) {
        // With the origin in the centre, each tooth is the same rectangle after a further 45
        // degree turn; eight of them close the circle. The teeth reach in to 3.5, under the disc
        // of radius 5, so they join it.
        p.translate(8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.5, -7.5, 3, 4));
            p.rotate(45);
        }
        p.drawEllipse(QRectF(-5, -5, 10, 10));
        // Clear mode erases to transparent instead of painting, which makes the hole. It has to
        // come after the disc, which would otherwise fill it again.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QRectF(-2.2, -2.2, 4.4, 4.4));
    });
    return img;
}

QImage DownTriangle() {
    QImage img = Canvas(16, 16);
    Draw(img, [](QPainter& p) {
        QPainterPath t;
        t.moveTo(3, 5);
        t.lineTo(13, 5);
        t.lineTo(8, 11);
        t.closeSubpath();
        p.fillPath(t, QColor(90, 90, 90));
    });
    return img;
}

QImage Warning() {
    QImage img = Canvas(48, 48);
    Draw(img, [](QPainter& p) {
        QPainterPath t;
        t.moveTo(24, 3);
        t.lineTo(46, 44);
        t.lineTo(2, 44);
        t.closeSubpath();
        p.setPen(QPen(QColor(214, 150, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 196, 30));
        p.drawPath(t);
        p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
        // The exclamation mark is a line and a point with the same 4.5 px round pen. The line ends
        // at 33.25 and the point begins at 35.75, so 2.5 px of yellow stay between them.
        p.drawLine(QPointF(24, 16), QPointF(24, 31));
        p.drawPoint(QPointF(24, 38));
    });
    return img;
}

QImage Banner() {
    QImage img = Canvas(520, 150);
    Draw(img, [](QPainter& p) {
        // The logo is drawn at 192 px and scaled into a 96 px square.
        p.drawImage(QRectF(20, 27, 96, 96), Logo(192));
        QFont big(QStringLiteral("Sans"));
        // Sizes in pixels keep the text the same height whatever the screen's resolution; the
        // letter shapes still depend on the font the system finds for "Sans".
        big.setPixelSize(46);
        big.setBold(true);
        p.setFont(big);
        p.setPen(kDeepBlue);
        p.drawText(QRectF(136, 28, 380, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TarvoClient"));
        QFont small(QStringLiteral("Sans"));
        small.setPixelSize(18);
        p.setFont(small);
        p.setPen(QColor(110, 110, 110));
        p.drawText(QRectF(138, 88, 380, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("remote access to field boxes"));
    });
    return img;
}

}  // namespace

// Exit codes: 0 when all pictures were written, 1 when a folder or at least one picture failed, 2
// for wrong arguments.
int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display; the application itself is needed for the
    // banner's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is built, because Qt takes its own options out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpics <out-dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds for a folder that exists, so the tool can be run again over its earlier
    // output.
    if (!out.mkpath(QStringLiteral("img")) || !out.mkpath(QStringLiteral("tarvo_img"))) return 1;
    auto at = [&](const char* rel) { return out.filePath(QString::fromLatin1(rel)); };

    const QImage check = Dot(QColor(40, 170, 80), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(10, 16);
        path.lineTo(14.5, 20.5);
        path.lineTo(22, 11.5);
        p.drawPath(path);
    });
    const QImage link = Dot(kBlue, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 2.4));
        p.setBrush(Qt::NoBrush);
        // The two links span 7 to 17 and 15 to 25, so they overlap by 2 px and the pair is centred
        // on the 32 px disc.
        p.drawRoundedRect(QRectF(7, 12.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(15, 12.5, 10, 7), 3.5, 3.5);
    });

    // &= still calls Save after a failure, where && would stop; one run thus reports every picture
    // that cannot be written.
    bool ok = true;
    ok &= Save(CheckBox(true), at("img/checked.png"));
    ok &= Save(CheckBox(false), at("img/unchecked.png"));
    ok &= Save(Close(), at("img/closehover.png"));
    ok &= Save(Minimise(), at("img/min.png"));
    ok &= Save(Gear(), at("img/setting.png"));
    ok &= Save(Dot(QColor(160, 160, 160)), at("img/offline.png"));
    ok &= Save(check, at("img/online.png"));
    ok &= Save(Dot(QColor(240, 140, 30)), at("img/using.png"));
    ok &= Save(link, at("img/connected.png"));
    ok &= Save(DownTriangle(), at("img/downtriangle.png"));
    ok &= Save(Lock(QColor(140, 140, 140), 32), at("img/lock.png"));
    ok &= Save(Person(QColor(140, 140, 140), 32), at("img/loginusr.png"));
    ok &= Save(Person(kBlue, 32), at("img/usr.png"));
    ok &= Save(Warning(), at("img/warnning.png"));
    ok &= Save(Logo(32), at("img/logo.png"));
    ok &= Save(Logo(128), at("tarvo_img/logohigh.png"));
    ok &= Save(Logo(48), at("tarvo_img/logo.png"));
    ok &= Save(Logo(48), at("tarvo_img/app.ico"));
    ok &= Save(Banner(), at("tarvo_img/banner.png"));
    // The tray: signed out, signed in, tunnel connecting, tunnel up, tunnel error.
    const QColor grey(150, 150, 150), amber(240, 160, 20), green(40, 170, 80), red(215, 55, 45);
    // darker(150) divides the brightness by 1.5, so grey 150 becomes 100 at the lower end of the
    // gradient.
    ok &= Save(Logo(32, grey, grey.darker(150)), at("img/tray_signedout.png"));
    ok &= Save(Logo(32), at("img/tray_signedin.png"));
    ok &= Save(Logo(32, amber, amber.darker(140)), at("img/tray_connecting.png"));
    ok &= Save(Logo(32, green, green.darker(150)), at("img/tray_up.png"));
    ok &= Save(Logo(32, red, red.darker(150)), at("img/tray_error.png"));
    return ok ? 0 : 1;
}
