#include "controls/jpegimage.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace controls {

namespace {

// libjpeg's error manager, extended with the place to jump back to on a fatal error.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  int warnings;
};

extern "C" void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Warnings are counted, trace messages dropped; nothing is written to stderr.
extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++reinterpret_cast<ErrorManager*>(cinfo->err)->warnings;
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

void initErrors(jpeg_decompress_struct& cinfo, ErrorManager& err) {
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpegErrorExit;
  err.pub.emit_message = jpegEmitMessage;
  err.pub.output_message = jpegOutputMessage;
  err.warnings = 0;
}

// Pictures larger than this are refused rather than allocated.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

bool acceptableSize(JDIMENSION width, JDIMENSION height) {
  const long long pixels = static_cast<long long>(width) * static_cast<long long>(height);
  return pixels > 0 && pixels <= kMaxPixels;
}

// Reads the header only. No object with a destructor lives in this frame, so the jump back
// from libjpeg skips nothing that needs cleaning up.
bool readJpegHeader(const unsigned char* bytes, unsigned long size, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  initErrors(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, size);
  jpeg_read_header(&cinfo, TRUE);
  *width = static_cast<int>(cinfo.image_width);
  *height = static_cast<int>(cinfo.image_height);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Decodes into *out as RGB. *out lives outside this frame; the only C++ calls made after
// setjmp are QImage's own, and none of them is on the stack when libjpeg jumps back.
// Returns false on a fatal error (then *out is null).
bool decodeJpeg(const unsigned char* bytes, unsigned long size, QImage* out, int* warnings) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  initErrors(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *out = QImage();
    *warnings = err.warnings;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);

  // The size is checked before decompression starts: for a progressive picture
  // jpeg_start_decompress takes memory for the whole image, and reads all of it, whatever
  // the file's own size.
  bool ok = cinfo.output_components == 3 && acceptableSize(cinfo.image_width, cinfo.image_height) &&
            acceptableSize(cinfo.output_width, cinfo.output_height);
  if (ok) {
    *out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                  QImage::Format_RGB888);
    ok = !out->isNull();
  }
  if (!ok) {
    jpeg_destroy_decompress(&cinfo);
    *out = QImage();
    *warnings = err.warnings;
    return false;
  }
  jpeg_start_decompress(&cinfo);
  // Rows a stream that ends early leaves out are filled by libjpeg with grey.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->scanLine(static_cast<int>(cinfo.output_scanline));
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *warnings = err.warnings;
  return true;
}

const unsigned char* bytesOf(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

JpegImage::JpegImage(QByteArray data) : data_(std::move(data)) {}

bool JpegImage::loadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setData({});
    return false;
  }
  setData(file.readAll());
  return true;
}

void JpegImage::setData(QByteArray data) {
  data_ = std::move(data);
  headerRead_ = false;
  width_ = height_ = 0;
  decoded_ = false;
  warnings_ = 0;
  image_ = QImage();
}

void JpegImage::readHeader() const {
  if (headerRead_) return;
  headerRead_ = true;
  int w = 0, h = 0;
  if (!data_.isEmpty() &&
      readJpegHeader(bytesOf(data_), static_cast<unsigned long>(data_.size()), &w, &h)) {
    width_ = w;
    height_ = h;
  }
}

int JpegImage::width() const {
  if (decoded_) return image_.width();
  readHeader();
  return width_;
}

int JpegImage::height() const {
  if (decoded_) return image_.height();
  readHeader();
  return height_;
}

bool JpegImage::isNull() const {
  if (decoded_) return image_.isNull();
  readHeader();
  return width_ <= 0 || height_ <= 0;
}

const QImage& JpegImage::image() const {
  if (!decoded_) {
    decoded_ = true;
    int warnings = 0;
    if (!data_.isEmpty())
      decodeJpeg(bytesOf(data_), static_cast<unsigned long>(data_.size()), &image_, &warnings);
    warnings_ = warnings;
  }
  return image_;
}

}  // namespace controls
