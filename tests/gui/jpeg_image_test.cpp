// The image control: the splash JPEG is drawn centred at natural size and decoded only when
// first painted; the GIF logo sizes the control to itself; a missing picture draws nothing.
#include <QtTest>

#include "controls/image.h"
#include "support/modalwatchdog.h"

using controls::Image;

class JpegImageControlTest : public QObject {
  Q_OBJECT

 private slots:
  void splashIsDrawnCentredAndDecodedOnFirstPaint() {
    Image image;
    image.resize(635, 403);
    image.setCenter(true);
    QVERIFY(image.loadFromFile(":/assets/splash.jpg"));
    QVERIFY(image.jpeg() != nullptr);
    QCOMPARE(image.pictureSize(), QSize(531, 378));
    QCOMPARE(image.pictureRect(), QRect(52, 12, 531, 378));
    QVERIFY(!image.jpeg()->decoded());  // loading and measuring don't decode

    const QImage shot = image.grab().toImage();
    QVERIFY(image.jpeg()->decoded());
    // The emblem's blue title bar, drawn at (95, 60) of the picture.
    const QRgb px = shot.pixel(52 + 95, 12 + 60);
    QVERIFY2(std::abs(qRed(px) - 0x3b) <= 12 && std::abs(qGreen(px) - 0x7d) <= 12 &&
                 std::abs(qBlue(px) - 0xd8) <= 12,
             qPrintable(QColor(px).name()));

    image.setCenter(false);
    QCOMPARE(image.pictureRect(), QRect(0, 0, 531, 378));
  }

  void logoSizesTheControlToItself() {
    Image image;
    image.resize(10, 10);
    image.setAutoSize(true);
    QVERIFY(image.loadFromFile(":/assets/logo.gif"));
    QVERIFY(image.jpeg() == nullptr);
    QCOMPARE(image.size(), QSize(217, 78));
    QCOMPARE(image.sizeHint(), QSize(217, 78));
    QVERIFY(!image.picture().isNull());
  }

  void missingPictureShowsNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("jpeg") << ":/assets/missing.jpg";
    QTest::newRow("gif") << ":/assets/missing.gif";
  }
  void missingPictureShowsNothing() {
    QFETCH(QString, path);
    Image image;
    image.resize(50, 40);
    QVERIFY(image.loadFromFile(":/assets/splash.jpg"));
    QVERIFY(!image.loadFromFile(path));  // replaces the picture held before
    QVERIFY(!image.hasPicture());
    QVERIFY(image.pictureRect().isEmpty());
    const QImage shot = image.grab().toImage();  // paints without a picture
    QCOMPARE(shot.size(), QSize(50, 40));
  }
};

GUITEST_MAIN(JpegImageControlTest)
#include "jpeg_image_test.moc"
