// A JPEG picture: holds the compressed bytes and decodes them through libjpeg, once, the first
// time the pixels are asked for. A picture that can't be decoded gives a null image; a
// stream that ends early gives what could be decoded of it. Neither ends the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace controls {

class JpegImage {
 public:
  JpegImage() = default;
  explicit JpegImage(QByteArray data);

  // Takes the compressed bytes of a file or a resource (":/assets/splash.jpg"). A file that
  // can't be read leaves the picture empty and returns false.
  bool loadFromFile(const QString& path);
  void setData(QByteArray data);
  const QByteArray& data() const { return data_; }

  // The size from the picture's header; reading it doesn't decode the pixels.
  // 0 x 0 for an empty picture or one whose header can't be read.
  int width() const;
  int height() const;
  QSize size() const { return {width(), height()}; }

  // No picture: no bytes, an unreadable header, or (once decoded) no pixels.
  bool isNull() const;

  // The pixels in RGB, decoded on the first call.
  const QImage& image() const;
  // Whether the pixels have been decoded (the first image() call has happened).
  bool decoded() const { return decoded_; }
  // libjpeg reported a warning while decoding (such as a stream that ended early).
  bool hadWarnings() const { return warnings_ > 0; }

 private:
  void readHeader() const;

  QByteArray data_;
  mutable bool headerRead_ = false;
  mutable int width_ = 0;
  mutable int height_ = 0;
  mutable bool decoded_ = false;
  mutable int warnings_ = 0;
  mutable QImage image_;
};

}  // namespace controls
