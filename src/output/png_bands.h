// PNG pictures written in bands. The picture's rows are cut into bands (the grid of
// PictureBandRows, which depends on the picture's size alone); each band is filtered and
// deflated on its own, ending on a full flush, into IDAT chunks of its own, so bands can be
// compressed on many threads, or on many machines, and the file is their concatenation:
//
//   signature, IHDR, gAMA, cHRM, [PLTE], pHYs, iTXt...   the header (PngHeader)
//   IDAT: the zlib stream's two header bytes              PngStreamStart
//   IDAT...: band 0, band 1, ...                          DeflatePngBand
//   IDAT: an empty final block and the stream's adler32   PngStreamEnd
//   IEND
//
// The adler32 of the whole stream is combined from the bands' own (zlib's adler32_combine),
// so no band is ever read twice. The same picture gives the same bytes for any number of
// threads, and a picture joined from bands made elsewhere gives the bytes of one whole run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PngText {
  std::string keyword;  // 1 to 79 Latin-1 characters
  std::string text;     // UTF-8
};

struct PngLayout {
  int width = 0, height = 0;
  // Indexed: one byte a pixel into a palette of paletteSize entries (red, green, blue);
  // else 8-bit red, green, blue.
  bool indexed = true;
  std::array<uint8_t, 768> palette{};
  int paletteSize = 256;
  std::vector<PngText> texts;  // iTXt chunks, in this order
  int bandRows = 1;            // the grid's cut (PictureBandRows of the size)
  // Filtered bytes a row: the filter byte and the samples.
  uint64_t RowBytes() const;
};

// The layout of a width x height picture in its own band grid.
PngLayout MakePngLayout(int width, int height, bool indexed);

// Everything before the first IDAT chunk.
std::string PngHeader(const PngLayout& layout);
// The IDAT chunk with the zlib stream's header.
std::string PngStreamStart();
// The IDAT chunk with the final (empty) deflate block and the adler32 of the whole stream,
// and the IEND chunk.
std::string PngStreamEnd(uint32_t adler);
// The adler32 of a stream a followed by a stream b of bBytes bytes.
uint32_t CombineAdler(uint32_t a, uint32_t b, uint64_t bBytes);

// One band deflated.
struct PngBand {
  uint64_t rawBytes = 0;        // filtered bytes that went in
  uint32_t adler = 1;           // their adler32
  std::vector<uint8_t> chunks;  // the IDAT chunks (length, type, data, CRC) that hold them
};

// Deflates one band at a time; keeps its compressor between bands (one a thread).
class PngBandDeflater {
 public:
  PngBandDeflater();
  ~PngBandDeflater();
  PngBandDeflater(const PngBandDeflater&) = delete;
  PngBandDeflater& operator=(const PngBandDeflater&) = delete;
  // rows filtered rows of layout.RowBytes() bytes, each made by fill(r, row) for r = 0 ..
  // rows - 1 of the band; false when the compressor fails.
  bool Deflate(const PngLayout& layout, int rows,
               const std::function<void(int r, uint8_t* row)>& fill, PngBand& band);

 private:
  struct Stream;
  Stream* stream_ = nullptr;
  std::vector<uint8_t> row_;
};

// Filtered rows. Indexed rows are filter "None" and the indices as they are; colour rows
// are filter "Sub" (each byte less the same byte of the pixel to its left) of the red,
// green and blue of rows of red, green, blue, x bytes.
void IndexedPngRow(const uint8_t* indices, int width, uint8_t* row);
void ColourPngRow(const uint8_t* rgbx, int width, uint8_t* row);

// Writes a PNG band by band to a file, in order: header first, then bands, then the end.
// Every write goes through write(bytes, count), which returns false on failure.
class PngBandWriter {
 public:
  explicit PngBandWriter(std::function<bool(const uint8_t*, size_t)> write)
      : write_(std::move(write)) {}
  bool Begin(const std::string& header);
  bool Band(const PngBand& band) { return Band(band.chunks.data(), band.chunks.size(), band.adler, band.rawBytes); }
  bool Band(const uint8_t* chunks, size_t size, uint32_t adler, uint64_t rawBytes);
  bool End();
  // What End writes (the last IDAT chunk and IEND).
  std::string EndBytes() const { return PngStreamEnd(adler_); }

 private:
  std::function<bool(const uint8_t*, size_t)> write_;
  uint32_t adler_ = 1;
};

// The most a text of a picture holds: a fractal file is at most 16 MiB, and a palette far
// less; all the texts of one picture together hold at most twice that.
inline constexpr size_t kMaxPngTextBytes = 16u << 20;
inline constexpr size_t kMaxPngTextsBytes = 32u << 20;

// The iTXt texts of a PNG file (compressed or not), read up to its first IDAT chunk, every
// chunk's CRC checked. False, with the reason (to follow the file's name: "is not a PNG
// picture", "is damaged (...)") in error, when the file is no PNG, a chunk is damaged or
// cut short, or a text is larger than any of ours could be.
bool ReadPngTexts(const std::string& path, std::vector<PngText>& texts,
                  std::string* error = nullptr);
