/*
 * A widget that shows one picture, held either as a QImage or as a JpegImage. A non-null jpeg_
 * decides which of the two is read, so each setter empties the other. Every change of picture ends
 * in pictureChanged(), which brings the size, the layout and the painting up to date.
 */
#include "controls/image.h"

#include <QImageReader>
#include <QPainter>

namespace controls {

Image::Image(QWidget* parent) : QWidget(parent) {}

Image::~Image() = default;

bool Image::loadFromFile(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) {
    JpegImage jpeg;
    const bool ok = jpeg.loadFromFile(path) && !jpeg.isNull();
    if (ok)
      setJpeg(jpeg);
    else
      clear();
    return ok;
  }
  QImageReader reader(path);
  QImage picture = reader.read();  // null when missing or unreadable
  // A failed read stores a null image, so the old picture goes away, as it does when a JPEG fails
  // to load.
  setPicture(picture);
  return !picture.isNull();
}

void Image::setPicture(const QImage& picture) {
  jpeg_.reset();
  image_ = picture;
  pictureChanged();
}

void Image::setJpeg(const JpegImage& jpeg) {
  image_ = QImage();
  jpeg_ = std::make_unique<JpegImage>(jpeg);
  pictureChanged();
}

void Image::clear() {
  jpeg_.reset();
  image_ = QImage();
  pictureChanged();
}

QImage Image::picture() const {
  return jpeg_ ? jpeg_->image() : image_;
}

bool Image::hasPicture() const {
  return jpeg_ ? !jpeg_->isNull() : !image_.isNull();
}

QSize Image::pictureSize() const {
  if (jpeg_) return jpeg_->isNull() ? QSize(0, 0) : jpeg_->size();
  return image_.isNull() ? QSize(0, 0) : image_.size();
}

void Image::setCenter(bool on) {
  center_ = on;
  update();
}

void Image::setAutoSize(bool on) {
  autoSize_ = on;
  pictureChanged();
}

QRect Image::pictureRect() const {
  const QSize s = pictureSize();
  if (s.isEmpty()) return {};
  if (!center_) return QRect(QPoint(0, 0), s);
  // A picture larger than the widget gets a negative offset and is cut on both sides: 140 pixels
  // in a width of 100 start at -20.
  return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

QSize Image::sizeHint() const {
  const QSize s = pictureSize();
  return s.isEmpty() ? QSize(105, 105) : s;
}

void Image::pictureChanged() {
  // Without a picture the widget keeps its present size instead of shrinking to nothing.
  if (autoSize_ && !pictureSize().isEmpty()) resize(pictureSize());
  updateGeometry();
  update();
}

void Image::paintEvent(QPaintEvent*) {
  const QRect r = pictureRect();
  if (r.isEmpty()) return;
  const QImage& pixels = jpeg_ ? jpeg_->image() : image_;  // a JPEG decodes here, once
  if (pixels.isNull()) return;
  QPainter p(this);
  p.drawImage(r.topLeft(), pixels);
}

}  // namespace controls
