// The JPEG picture class: the shipped splash decodes to the picture that was drawn, only when
// first asked for, and broken pictures give a null or partial image without ending the
// program.
#include <sys/resource.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtTest>

#include "controls/jpegimage.h"
#include "support/modalwatchdog.h"

using controls::JpegImage;

namespace {

QByteArray splashBytes() {
  QFile f(":/assets/splash.jpg");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Each channel within `tolerance` of the expected colour (JPEG is lossy).
bool near(QRgb actual, QColor expected, int tolerance = 12) {
  return std::abs(qRed(actual) - expected.red()) <= tolerance &&
         std::abs(qGreen(actual) - expected.green()) <= tolerance &&
         std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

// The process's peak resident memory so far.
long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

QString describe(QRgb c) {
  return QString("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

}  // namespace

class JpegDecodeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(!splashBytes().isEmpty(), "the splash resource is missing"); }

  void splashDecodesOnlyWhenAskedAndOnce() {
    JpegImage jpeg(splashBytes());
    // The size comes from the header; the pixels are not decoded for it.
    QCOMPARE(jpeg.width(), 531);
    QCOMPARE(jpeg.height(), 378);
    QVERIFY(!jpeg.isNull());
    QVERIFY(!jpeg.decoded());

    const QImage& img = jpeg.image();
    QVERIFY(jpeg.decoded());
    QCOMPARE(img.size(), QSize(531, 378));
    QVERIFY(!jpeg.hadWarnings());
    // A second request hands back the same pixels, not a fresh decoding.
    QCOMPARE(jpeg.image().cacheKey(), img.cacheKey());
    QCOMPARE(&jpeg.image(), &img);
  }

  void splashPixelsAreThePictureDrawn_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    // Spots of flat colour in the splash drawn by assets/make_assets.sh.
    QTest::newRow("table emblem title bar") << QPoint(95, 60) << QColor("#3b7dd8");
    QTest::newRow("table emblem sheet") << QPoint(95, 108) << QColor("#e8eef7");
    QTest::newRow("amber band") << QPoint(265, 302) << QColor("#f2b33d");
    QTest::newRow("dark lower corner") << QPoint(5, 372) << QColor(14, 32, 56);
  }
  void splashPixelsAreThePictureDrawn() {
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    JpegImage jpeg(splashBytes());
    const QRgb px = jpeg.image().pixel(at);
    QVERIFY2(near(px, colour), qPrintable(describe(px) + " at " + QString::number(at.x()) + "," +
                                          QString::number(at.y()) + ", expected " + colour.name()));
  }

  void loadFromFileAndMissingFile() {
    JpegImage jpeg;
    QVERIFY(jpeg.loadFromFile(":/assets/splash.jpg"));
    QCOMPARE(jpeg.size(), QSize(531, 378));
    QVERIFY(!jpeg.loadFromFile(":/assets/no-such-picture.jpg"));
    QVERIFY(jpeg.isNull());
    QVERIFY(jpeg.image().isNull());
    QCOMPARE(jpeg.size(), QSize(0, 0));
  }

  // A stream cut short decodes what it can (libjpeg fills the rest) or nothing; the
  // program carries on either way.
  void brokenPicturesDoNotCrash_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("mayBePartial");
    const QByteArray splash = splashBytes();
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("start of image marker only") << splash.left(2) << false;
    QTest::newRow("cut inside the header") << splash.left(120) << false;
    QTest::newRow("cut after the frame header") << splash.left(400) << true;
    QTest::newRow("cut in the middle of the scan") << splash.left(splash.size() / 2) << true;
    QTest::newRow("last byte missing") << splash.left(splash.size() - 1) << true;
    QTest::newRow("garbage") << QByteArray(4096, '\x5a') << false;
    QByteArray noisy = splash;
    for (qsizetype i = noisy.size() / 3; i < noisy.size() - 2; i += 97) noisy[i] = '\xff';
    QTest::newRow("markers sprinkled through the scan") << noisy << true;
  }
  void brokenPicturesDoNotCrash() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, mayBePartial);
    JpegImage jpeg(bytes);
    const QImage& img = jpeg.image();
    QVERIFY(jpeg.decoded());
    if (mayBePartial && !img.isNull()) {
      // Whatever was decoded has the picture's full size.
      QCOMPARE(img.size(), QSize(531, 378));
      QVERIFY(!jpeg.isNull());
    } else {
      QVERIFY(img.isNull());
      QVERIFY(jpeg.isNull());
    }
  }

  void truncatedStreamKeepsItsDecodedTopHalf() {
    const QByteArray splash = splashBytes();
    JpegImage jpeg(splash.left(splash.size() * 3 / 4));
    const QImage& img = jpeg.image();
    QVERIFY(!img.isNull());
    QVERIFY(jpeg.hadWarnings());  // the premature end is a warning, not an error
    // The emblem near the top was in the part that arrived.
    QVERIFY2(near(img.pixel(95, 60), QColor("#3b7dd8")), qPrintable(describe(img.pixel(95, 60))));
  }

  // A progressive picture claiming 20000 x 20000 in a file of a few hundred bytes is refused
  // from its header: decompression never starts, so it never takes the whole image's memory
  // (well over a gigabyte) nor reads through it.
  void absurdProgressivePictureIsRefusedBeforeDecoding() {
    QImage small(16, 16, QImage::Format_RGB888);
    small.fill(QColor("#3b7dd8"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY2(writer.write(small), qPrintable(writer.errorString()));
    QByteArray bytes = buffer.data();
    // The progressive frame header (SOF2) gives height and width 5 and 7 bytes after its marker.
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc2", 2));
    QVERIFY2(sof > 0, "the writer made no progressive picture");
    for (qsizetype at : {sof + 5, sof + 7}) {
      bytes[at] = char(20000 >> 8);
      bytes[at + 1] = char(20000 & 0xff);
    }
    QVERIFY(bytes.size() < 2048);

    JpegImage jpeg(bytes);
    QCOMPARE(jpeg.size(), QSize(20000, 20000));
    const long peakBefore = peakResidentKiB();
    QVERIFY(jpeg.image().isNull());
    QVERIFY(jpeg.isNull());
    const long grownMiB = (peakResidentKiB() - peakBefore) / 1024;
    QVERIFY2(grownMiB < 64, qPrintable(QString("peak memory grew by %1 MiB").arg(grownMiB)));
  }

  void absurdSizeInHeaderIsRefused() {
    // The frame header (SOF0) gives height and width 5 and 7 bytes after its marker.
    QByteArray bytes = splashBytes();
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    QVERIFY(sof > 0);
    bytes[sof + 5] = '\xfd';
    bytes[sof + 6] = '\xe8';  // height 65000
    bytes[sof + 7] = '\xfd';
    bytes[sof + 8] = '\xe8';  // width 65000
    JpegImage jpeg(bytes);
    QCOMPARE(jpeg.width(), 65000);
    QVERIFY(jpeg.image().isNull());
    QVERIFY(jpeg.isNull());
  }
};

GUITEST_MAIN(JpegDecodeTest)
#include "jpeg_decode_test.moc"
