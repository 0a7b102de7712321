// A small Qt Widgets program that proves the Windows tool chain: Qt built statically with its
// windows platform plugin, GIF and PNG pictures through Qt, a JPEG picture through the
// cross-built libjpeg, text outside Latin-1 in a table, and a click on a button. It prints one
// line per check; tests/windows/run-probe.sh runs it under Wine and reads them.
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

void report(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

extern "C" void jpegFailed(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Decodes the whole picture through libjpeg; returns its size, or an empty size on an error.
QSize decodeJpeg(const QByteArray& bytes) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpegFailed;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  QImage image(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
               QImage::Format_RGB888);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image.size();
}

QString sizeText(const QSize& size) {
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  report(QStringLiteral("platform: %1").arg(QGuiApplication::platformName()));

  const QString logoPath = QStringLiteral(":/assets/logo.gif");
  const QByteArray logoFormat = QImageReader::imageFormat(logoPath);
  const QImage logo = QImageReader(logoPath).read();
  report(QStringLiteral("gif: %1 %2").arg(QString::fromLatin1(logoFormat), sizeText(logo.size())));

  const QImage icon(QStringLiteral(":/assets/icon.png"));
  report(QStringLiteral("png: %1").arg(sizeText(icon.size())));

  QFile splash(QStringLiteral(":/assets/splash.jpg"));
  const QByteArray jpegBytes = splash.open(QIODevice::ReadOnly) ? splash.readAll() : QByteArray();
  report(QStringLiteral("jpeg: %1").arg(sizeText(decodeJpeg(jpegBytes))));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Karvo Windows probe"));
  auto* table = new QTableWidget(3, 2, &window);
  table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Text")});
  const QStringList texts = {QStringLiteral("Sword of Dawn"), QStringLiteral("Меч рассвета"),
                             QStringLiteral("夜明けの剣")};
  for (int row = 0; row < texts.size(); ++row) {
    table->setItem(row, 0, new QTableWidgetItem(QString::number(100 + row)));
    table->setItem(row, 1, new QTableWidgetItem(texts[row]));
  }
  table->horizontalHeader()->setStretchLastSection(true);
  auto* picture = new QLabel(&window);
  picture->setPixmap(QPixmap::fromImage(logo));
  auto* close = new QPushButton(QStringLiteral("Close"), &window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(picture);
  layout->addWidget(table);
  layout->addWidget(close);
  QObject::connect(close, &QPushButton::clicked, &app, [&app] {
    report(QStringLiteral("clicked"));
    app.exit(0);
  });
  window.resize(420, 320);
  window.move(40, 40);
  window.show();

  // Once the window is up: where the button is on the screen, for the test to click it.
  QTimer::singleShot(0, &window, [&] {
    const QPoint centre = close->mapToGlobal(close->rect().center());
    report(QStringLiteral("shown: %1 rows, button at %2 %3")
               .arg(table->rowCount())
               .arg(centre.x())
               .arg(centre.y()));
  });
  // Never left waiting for a click that does not come.
  QTimer::singleShot(120'000, &app, [&app] {
    report(QStringLiteral("timed out"));
    app.exit(3);
  });
  return app.exec();
}
