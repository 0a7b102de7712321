// An image control: shows one picture, either a JPEG held compressed until it is first drawn,
// or any picture Qt reads (the GIF logo, PNGs). It draws the picture at its natural size, in
// the top-left corner or centred; with autoSize on, it takes the picture's size itself.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "controls/jpegimage.h"

namespace controls {

class Image : public QWidget {
  Q_OBJECT

 public:
  explicit Image(QWidget* parent = nullptr);
  ~Image() override;

  // Loads a picture file or resource: ".jpg"/".jpeg" as a JpegImage (not decoded until it is
  // drawn), anything else through Qt's readers. A missing or unreadable picture leaves the
  // control empty and returns false.
  bool loadFromFile(const QString& path);
  void setPicture(const QImage& picture);
  void setJpeg(const JpegImage& jpeg);
  void clear();

  // The JPEG picture, when the control holds one (else nullptr).
  const JpegImage* jpeg() const { return jpeg_.get(); }
  // The picture as Qt pixels (decodes a JPEG).
  QImage picture() const;
  bool hasPicture() const;
  // The picture's natural size (a JPEG's from its header, without decoding it).
  QSize pictureSize() const;

  bool center() const { return center_; }
  void setCenter(bool on);
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool on);

  // Where the picture is drawn, in the control's coordinates (empty without a picture).
  QRect pictureRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void pictureChanged();

  QImage image_;
  std::unique_ptr<JpegImage> jpeg_;
  bool center_ = false;
  bool autoSize_ = false;
};

}  // namespace controls
