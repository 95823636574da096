#include "output/png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/band_render.h"

namespace {
// IDAT chunks of a band hold at most this much each.
constexpr size_t kChunkData = 1 << 20;
// zlib takes at most this much input a call.
constexpr uint64_t kMaxFeed = 1u << 30;

void Put32BigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A whole chunk: length, type, data, CRC of type and data.
std::string Chunk(const char type[4], const void* data, size_t size) {
  std::string c(12 + size, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(c.data());
  Put32BigEndian(p, static_cast<uint32_t>(size));
  std::memcpy(p + 4, type, 4);
  if (size > 0) std::memcpy(p + 8, data, size);
  Put32BigEndian(p + 8 + size, static_cast<uint32_t>(crc32(0L, p + 4, static_cast<uInt>(4 + size))));
  return c;
}
}  // namespace

uint64_t PngLayout::RowBytes() const {
  return 1 + static_cast<uint64_t>(width) * (indexed ? 1 : 3);
}

PngLayout MakePngLayout(int width, int height, bool indexed) {
  PngLayout l;
  l.width = width;
  l.height = height;
  l.indexed = indexed;
  l.bandRows = PictureBandRows(width, height);
  return l;
}

std::string PngHeader(const PngLayout& l) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::string out(reinterpret_cast<const char*>(kSignature), 8);
  uint8_t header[13] = {};
  Put32BigEndian(header, static_cast<uint32_t>(l.width));
  Put32BigEndian(header + 4, static_cast<uint32_t>(l.height));
  header[8] = 8;                   // bits a sample
  header[9] = l.indexed ? 3 : 2;   // palette, or red-green-blue
  out += Chunk("IHDR", header, sizeof header);
  // What the converter's files said: sRGB's gamma and primaries, 72 dots an inch.
  uint8_t gamma[4];
  Put32BigEndian(gamma, 45455);
  out += Chunk("gAMA", gamma, 4);
  static const uint32_t kChromaticities[8] = {31270, 32900, 64000, 33000,
                                              30000, 60000, 15000, 6000};
  uint8_t chroma[32];
  for (int i = 0; i < 8; ++i) Put32BigEndian(chroma + 4 * i, kChromaticities[i]);
  out += Chunk("cHRM", chroma, sizeof chroma);
  if (l.indexed) out += Chunk("PLTE", l.palette.data(), 3 * static_cast<size_t>(l.paletteSize));
  uint8_t density[9];
  Put32BigEndian(density, 2835);
  Put32BigEndian(density + 4, 2835);
  density[8] = 1;
  out += Chunk("pHYs", density, sizeof density);
  for (const PngText& t : l.texts) {
    // Keyword, its end, no compression (flag and method 0), no language, no translation.
    std::string data = t.keyword.substr(0, 79);
    data.append("\0\0\0\0\0", 5);
    data += t.text;
    out += Chunk("iTXt", data.data(), data.size());
  }
  return out;
}

std::string PngStreamStart() {
  // Deflate with a 32 KiB window at the fastest level; the check bits make it divisible by 31.
  static const uint8_t kZlibHeader[2] = {0x78, 0x01};
  return Chunk("IDAT", kZlibHeader, 2);
}

std::string PngStreamEnd(uint32_t adler) {
  // A final fixed-Huffman block holding nothing but its end (the bits 1, 01, 0000000).
  uint8_t tail[6] = {0x03, 0x00};
  Put32BigEndian(tail + 2, adler);
  return Chunk("IDAT", tail, sizeof tail) + Chunk("IEND", nullptr, 0);
}

uint32_t CombineAdler(uint32_t a, uint32_t b, uint64_t bBytes) {
  return static_cast<uint32_t>(adler32_combine64(a, b, static_cast<z_off64_t>(bBytes)));
}

struct PngBandDeflater::Stream {
  z_stream z{};
  int strategy = -1;
  // The band's deflate output before it is framed into chunks; grows, never shrinks.
  std::unique_ptr<uint8_t[]> out;
  size_t capacity = 0;
};

PngBandDeflater::PngBandDeflater() = default;

PngBandDeflater::~PngBandDeflater() {
  if (stream_) {
    deflateEnd(&stream_->z);
    delete stream_;
  }
}

bool PngBandDeflater::Deflate(const PngLayout& layout, int rows,
                              const std::function<void(int r, uint8_t* row)>& fill,
                              PngBand& band) {
  // Fractal pictures are long runs of few colours: run-length matching packs the indices
  // well at a fraction of the time; colour rows keep the full search of the fastest level.
  const int strategy = layout.indexed ? Z_RLE : Z_DEFAULT_STRATEGY;
  if (stream_ && stream_->strategy != strategy) {
    deflateEnd(&stream_->z);
    delete stream_;
    stream_ = nullptr;
  }
  if (!stream_) {
    stream_ = new Stream;
    // Raw deflate: the zlib header and checksum are the whole stream's, not the band's.
    if (deflateInit2(&stream_->z, 1, Z_DEFLATED, -15, 9, strategy) != Z_OK) {
      delete stream_;
      stream_ = nullptr;
      return false;
    }
    stream_->strategy = strategy;
  } else if (deflateReset(&stream_->z) != Z_OK) {
    return false;
  }
  Stream& s = *stream_;
  z_stream& z = s.z;
  size_t used = 0;
  // Room for at least `need` more bytes of output.
  auto room = [&](size_t need) {
    if (s.capacity - used >= need) return;
    const size_t grown = std::max(s.capacity * 2, used + std::max<size_t>(need, 64 * 1024));
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
    if (used > 0) std::memcpy(bigger.get(), s.out.get(), used);
    s.out = std::move(bigger);
    s.capacity = grown;
  };
  auto feed = [&](const uint8_t* bytes, uint64_t count, int flush) {
    do {
      const uInt now = static_cast<uInt>(std::min(count, kMaxFeed));
      z.next_in = const_cast<Bytef*>(bytes);
      z.avail_in = now;
      const int mode = now == count ? flush : Z_NO_FLUSH;
      for (;;) {
        // A flush wants more than six bytes of room, or it could repeat its marker.
        room(mode == Z_NO_FLUSH ? 1 : 7);
        const size_t avail = std::min<size_t>(s.capacity - used, kMaxFeed);
        z.next_out = s.out.get() + used;
        z.avail_out = static_cast<uInt>(avail);
        if (deflate(&z, mode) == Z_STREAM_ERROR) return false;
        used += avail - z.avail_out;
        if (z.avail_out != 0 && z.avail_in == 0) break;
      }
      bytes += now;
      count -= now;
    } while (count > 0);
    return true;
  };
  const uint64_t rowBytes = layout.RowBytes();
  row_.resize(static_cast<size_t>(rowBytes));
  band.rawBytes = 0;
  band.adler = static_cast<uint32_t>(adler32(0L, Z_NULL, 0));
  for (int r = 0; r < rows; ++r) {
    fill(r, row_.data());
    band.adler = static_cast<uint32_t>(adler32_z(band.adler, row_.data(), static_cast<size_t>(rowBytes)));
    band.rawBytes += rowBytes;
    if (!feed(row_.data(), rowBytes, Z_NO_FLUSH)) return false;
  }
  // The full flush ends the band's last block and aligns it to a byte (an empty stored
  // block), so the next band's blocks can follow it directly.
  if (!feed(nullptr, 0, Z_FULL_FLUSH)) return false;

  // Framed into IDAT chunks of at most kChunkData bytes each.
  const size_t chunks = (used + kChunkData - 1) / kChunkData;
  band.chunks.resize(used + 12 * chunks);
  uint8_t* p = band.chunks.data();
  for (size_t at = 0; at < used; at += kChunkData) {
    const size_t size = std::min(kChunkData, used - at);
    Put32BigEndian(p, static_cast<uint32_t>(size));
    std::memcpy(p + 4, "IDAT", 4);
    std::memcpy(p + 8, s.out.get() + at, size);
    Put32BigEndian(p + 8 + size, static_cast<uint32_t>(crc32(0L, p + 4, static_cast<uInt>(4 + size))));
    p += 12 + size;
  }
  return true;
}

void IndexedPngRow(const uint8_t* indices, int width, uint8_t* row) {
  row[0] = 0;
  std::memcpy(row + 1, indices, static_cast<size_t>(width));
}

void ColourPngRow(const uint8_t* rgbx, int width, uint8_t* row) {
  row[0] = 1;
  uint8_t* out = row + 1;
  uint8_t left[3] = {0, 0, 0};
  for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
    const uint8_t* p = rgbx + 4 * x;
    for (int c = 0; c < 3; ++c) {
      out[3 * x + static_cast<size_t>(c)] = static_cast<uint8_t>(p[c] - left[c]);
      left[c] = p[c];
    }
  }
}

bool PngBandWriter::Begin(const std::string& header) {
  adler_ = static_cast<uint32_t>(adler32(0L, Z_NULL, 0));
  const std::string start = PngStreamStart();
  return write_(reinterpret_cast<const uint8_t*>(header.data()), header.size()) &&
         write_(reinterpret_cast<const uint8_t*>(start.data()), start.size());
}

bool PngBandWriter::Band(const uint8_t* chunks, size_t size, uint32_t adler, uint64_t rawBytes) {
  adler_ = CombineAdler(adler_, adler, rawBytes);
  return size == 0 || write_(chunks, size);
}

bool PngBandWriter::End() {
  const std::string end = PngStreamEnd(adler_);
  return write_(reinterpret_cast<const uint8_t*>(end.data()), end.size());
}

namespace {
uint32_t Get32BigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Inflates at most `limit` bytes; false (with the reason) for a damaged stream or a text
// that would grow beyond the limit.
bool InflateText(const std::string& compressed, size_t limit, std::string& text,
                 std::string& why) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    why = "a compressed text that cannot be inflated";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  char buffer[16384];
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    r = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof buffer - z.avail_out;
    if (text.size() + got > limit) {
      inflateEnd(&z);
      why = "a compressed text that grows beyond " + std::to_string(limit >> 20) + " MiB";
      return false;
    }
    text.append(buffer, got);
  } while (r == Z_OK);
  inflateEnd(&z);
  if (r != Z_STREAM_END) why = "a compressed text that is damaged";
  return r == Z_STREAM_END;
}
}  // namespace

bool ReadPngTexts(const std::string& path, std::vector<PngText>& texts, std::string* error) {
  std::string why;
  auto failed = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return failed("cannot be read");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t head[8];
  if (std::fread(head, 1, 8, in) != 8 || std::memcmp(head, kSignature, 8) != 0)
    return failed("is not a PNG picture");
  size_t kept = 0;  // bytes of every text read so far
  for (int index = 0;; ++index) {
    if (std::fread(head, 1, 8, in) != 8) return failed("is cut short (it ends before its pixels)");
    const uint32_t size = Get32BigEndian(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (size > 0x7FFFFFFFu) return failed("is damaged (a chunk claims " + std::to_string(size) + " bytes)");
    for (char c : type)
      if (!std::isalpha(static_cast<unsigned char>(c)))
        return failed("is damaged (chunk " + std::to_string(index) + " has no name)");
    if (index == 0 && type != "IHDR") return failed("is damaged (it does not start with its header)");
    if (type == "IDAT" || type == "IEND") break;
    // Every chunk before the pixels is read through and its CRC checked; a text is kept
    // only while it is of a size a text of ours could have.
    const bool text = type == "iTXt" && size <= kMaxPngTextBytes + 1024;
    std::string data;
    uint32_t crc = static_cast<uint32_t>(crc32(0L, head + 4, 4));
    if (text) {
      data.resize(size);
      if (std::fread(data.data(), 1, size, in) != size) return failed("is cut short");
      crc = static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), size));
    } else {
      if (type == "iTXt") return failed("is damaged or no picture of ours (a text of " +
                                        std::to_string(size >> 20) + " MiB)");
      uint8_t buffer[65536];
      for (uint32_t left = size; left > 0;) {
        const size_t n = std::min<size_t>(left, sizeof buffer);
        if (std::fread(buffer, 1, n, in) != n) return failed("is cut short");
        crc = static_cast<uint32_t>(crc32_z(crc, buffer, n));
        left -= static_cast<uint32_t>(n);
      }
    }
    uint8_t stored[4];
    if (std::fread(stored, 1, 4, in) != 4) return failed("is cut short");
    if (Get32BigEndian(stored) != crc)
      return failed("is damaged (the check sum of its " + type + " chunk does not match)");
    if (!text) continue;
    // keyword \0 flag method language \0 translated keyword \0 text
    const size_t k = data.find('\0');
    if (k == std::string::npos || k + 3 > data.size()) continue;
    const bool compressed = data[k + 1] != 0;
    const size_t language = data.find('\0', k + 3);
    const size_t translated = language == std::string::npos ? language : data.find('\0', language + 1);
    if (translated == std::string::npos) continue;
    PngText t;
    t.keyword = data.substr(0, k);
    std::string body = data.substr(translated + 1);
    if (compressed) {
      if (!InflateText(body, kMaxPngTextBytes, t.text, why)) return failed("holds " + why);
    } else {
      t.text = std::move(body);
    }
    if (t.text.size() > kMaxPngTextBytes)
      return failed("is damaged or no picture of ours (a text of more than " +
                    std::to_string(kMaxPngTextBytes >> 20) + " MiB)");
    kept += t.text.size();
    if (kept > kMaxPngTextsBytes)
      return failed("is damaged or no picture of ours (its texts hold more than " +
                    std::to_string(kMaxPngTextsBytes >> 20) + " MiB)");
    texts.push_back(std::move(t));
  }
  return true;
}
