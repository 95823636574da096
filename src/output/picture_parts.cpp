/*
 * Writes part files and joins them into one PNG. PartWriter needs Begin, then Band once per band,
 * then End; Put sends every byte of the first two through one running size and CRC-32, which End
 * writes into the trailer. JoinParts opens every part with OpenPart and requires the same picture
 * and settings, then sorts the parts and checks with CheckCoverage that their rows cover the
 * picture once. Only then does it write the output: the PNG header and stream start, each part's
 * chunks through CopyBands, then the stream end. StreamCheck inflates all of it as it goes, and
 * the file is committed only when the stream yields exactly height × rowBytes bytes.
 */
#include "output/picture_parts.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/band_render.h"
#include "platform/output_file.h"

namespace {
const char kMagic[16] = {'\x89', 'M', 'I', 'R', 'A', 'B', 'O', '-',
                         'P',    'A', 'R', 'T', '\r', '\n', '\x1a', '\n'};
// Opens the trailer; OpenPart looks for it exactly kTrailer bytes before the end of the file.
const char kEndMagic[16] = {'M', 'I', 'R', 'A', 'B', 'O', '-', 'P',
                            'A', 'R', 'T', '-', 'E', 'N', 'D', '\n'};
// OpenPart refuses any part whose version field differs, so a change to the layout below needs a
// new number.
constexpr uint32_t kVersion = 2;
// 80 bytes: magic 16, version and a zero word 8, then width, height, bandRows, firstRow, endRow
// and bands at 8 each (offsets 24..64), and the PNG header's length at offset 72.
constexpr size_t kFixedHeader = 16 + 8 + 6 * 8 + 8;
// 40 bytes: first row at 0, rows at 8, filtered bytes at 16, adler32 at 24 followed by 4 zero
// bytes, and the length of the band's chunks at 32.
constexpr size_t kSegmentHeader = 3 * 8 + 8 + 8;
// 28 bytes: end magic 16, body byte count at 16, CRC-32 at 24.
constexpr size_t kTrailer = 16 + 8 + 4;
// A PNG header of ours is its chunks and a few texts; anything bigger is no part of ours.
constexpr uint64_t kMaxPngHeader = 64ull << 20;
// The settings text is a line of a few words.
constexpr uint64_t kMaxSettings = 4096;

// Little-endian, low byte first: Put64(p, 0x0102) stores 02 01 followed by six zeros.
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reads from p[7] down to p[0], so Get64(p) returns what Put64 stored.
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Text from a file or a command line as it may stand in a one-line message: control
// characters (a line break in a chunk's name, a path or the settings) become '?'.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

std::string Quoted(const std::string& s) { return "'" + OneLine(s) + "'"; }
// The end is exclusive: Rows(0, 512) gives "rows 0..511".
std::string Rows(uint64_t first, uint64_t end) {
  return "rows " + std::to_string(first) + ".." + std::to_string(end - 1);
}

// A part file read for the join: what its header says, checked against its end. It is
// opened again to copy its bands, so any number of parts join within the open-file limit.
struct Part {
  std::string path;
  uint64_t width = 0, height = 0, bandRows = 0, firstRow = 0, endRow = 0, bands = 0;
  std::string pngHeader;
  std::string settings;    // what else changed its pixels (PartSettings)
  // Counted from the file's first byte up to the trailer; the file size must equal this plus
  // kTrailer.
  uint64_t bodyBytes = 0;  // the bytes before the end
  uint32_t crc = 0;        // what the end says they sum to
  uint64_t rowBytes = 0;   // filtered bytes a row, from its PNG header
  // The PNG header is compared byte for byte, including its texts, so a part with any other header
  // text counts as another picture. Settings are compared separately in JoinParts.
  bool SamePicture(const Part& o) const {
    return width == o.width && height == o.height && bandRows == o.bandRows &&
           pngHeader == o.pngHeader;
  }
};

// A short read and a read error both give false.
bool ReadExactly(std::FILE* f, void* out, size_t n) { return std::fread(out, 1, n, f) == n; }

uint32_t Get32BigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A PNG header as ours are: the signature, IHDR first (of the part's size, 8 bits, indexed
// or red-green-blue, no interlace), every chunk whole with its CRC, and no pixels.
bool CheckPngHeader(const std::string& header, uint64_t width, uint64_t height, uint64_t& rowBytes,
                    std::string& why) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(header.data());
  const size_t size = header.size();
  // 8 + 25 is the signature plus one whole IHDR chunk (12 bytes of frame plus 13 of data).
  if (size < 8 + 25 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) {
    why = "its PNG header is no PNG header";
    return false;
  }
  for (size_t at = 8, index = 0; at < size; ++index) {
    // Each chunk needs 12 bytes for its length, type and CRC, whatever its data length.
    if (size - at < 12) {
      why = "its PNG header ends inside a chunk";
      return false;
    }
    const uint32_t length = Get32BigEndian(p + at);
    // Checked against the space that is left, so a huge length cannot make `at` run past the end.
    if (length > size - at - 12) {
      why = "its PNG header ends inside a chunk";
      return false;
    }
    const std::string type(reinterpret_cast<const char*>(p + at + 4), 4);
    // As in PNG, the CRC covers the type and the data but not the length.
    const uint32_t crc = static_cast<uint32_t>(crc32_z(0L, p + at + 4, 4 + static_cast<size_t>(length)));
    if (crc != Get32BigEndian(p + at + 8 + length)) {
      why = "the check sum of its PNG header's " + OneLine(type) + " chunk does not match";
      return false;
    }
    if (index == 0) {
      const uint8_t* h = p + at + 8;
      if (type != "IHDR" || length != 13 || Get32BigEndian(h) != width ||
          Get32BigEndian(h + 4) != height || h[8] != 8 || (h[9] != 2 && h[9] != 3) || h[10] != 0 ||
          h[11] != 0 || h[12] != 0) {
        why = "its PNG header does not describe its picture";
        return false;
      }
      // One filter byte per row, plus one byte per pixel when indexed and three when RGB: width
      // 1000 RGB gives 3001.
      rowBytes = 1 + width * (h[9] == 3 ? 1 : 3);
    } else if (type == "IHDR" || type == "IDAT" || type == "IEND") {
      why = "its PNG header holds a " + type + " chunk";
      return false;
    }
    at += 12 + length;
  }
  return true;
}

// Reads only the fixed header, the trailer, the PNG header and the settings; the bands are read
// later by CopyBands. The file is closed on every return.
bool OpenPart(Part& p, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(p.path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = "cannot read " + Quoted(p.path) + ": " + std::strerror(errno);
    return false;
  }
  uint8_t head[kFixedHeader];
  if (!ReadExactly(file.get(), head, sizeof head) || std::memcmp(head, kMagic, 16) != 0) {
    error = Quoted(p.path) + " is not a part file";
    return false;
  }
  if (Get32(head + 16) != kVersion) {
    error = Quoted(p.path) + " is a part file of another version of Mirabo (render it again)";
    return false;
  }
  p.width = Get64(head + 24);
  p.height = Get64(head + 32);
  p.bandRows = Get64(head + 40);
  p.firstRow = Get64(head + 48);
  p.endRow = Get64(head + 56);
  p.bands = Get64(head + 64);
  const uint64_t headerBytes = Get64(head + 72);
  // Its end says how long it is: a part cut short (a job that died, a copy that stopped)
  // is refused here, before anything is written.
  uint8_t end[kTrailer];
  // After the trailer is read the position is the end of the file, so the ftell below gives the
  // file's size.
  const bool ended = std::fseek(file.get(), -static_cast<long>(kTrailer), SEEK_END) == 0 &&
                     ReadExactly(file.get(), end, sizeof end) && std::memcmp(end, kEndMagic, 16) == 0;
  const long long size = std::ftell(file.get());
  // For example, a body of 1000 bytes must give a file of exactly 1028 bytes.
  if (!ended || Get64(end + 16) + kTrailer != static_cast<uint64_t>(size)) {
    error = Quoted(p.path) + " is truncated (or still being written)";
    return false;
  }
  p.bodyBytes = Get64(end + 16);
  p.crc = Get32(end + 24);
  // Checked before anything is allocated from these numbers. The header length is capped, the
  // sizes fit PNG's 31-bit fields, and the fixed header, PNG header and 8-byte settings length
  // must fit within the body.
  if (headerBytes > kMaxPngHeader || p.width == 0 || p.height == 0 || p.width > 0x7FFFFFFF ||
      p.height > 0x7FFFFFFF || p.bandRows == 0 || p.firstRow >= p.endRow ||
      p.endRow > p.height || kFixedHeader + headerBytes + 8 > p.bodyBytes) {
    error = Quoted(p.path) + " is damaged (its header makes no sense)";
    return false;
  }
  p.pngHeader.resize(static_cast<size_t>(headerBytes));
  uint8_t settingsSize[8];
  // Seeks back to just after the fixed header, where the PNG header begins.
  if (std::fseek(file.get(), static_cast<long>(kFixedHeader), SEEK_SET) != 0 ||
      !ReadExactly(file.get(), p.pngHeader.data(), p.pngHeader.size()) ||
      !ReadExactly(file.get(), settingsSize, 8) || Get64(settingsSize) > kMaxSettings) {
    error = Quoted(p.path) + " is damaged (its header makes no sense)";
    return false;
  }
  p.settings.resize(static_cast<size_t>(Get64(settingsSize)));
  if (!ReadExactly(file.get(), p.settings.data(), p.settings.size())) {
    error = Quoted(p.path) + " is truncated";
    return false;
  }
  std::string why;
  // Also sets p.rowBytes, which CopyBands and the final Complete check rely on.
  if (!CheckPngHeader(p.pngHeader, p.width, p.height, p.rowBytes, why)) {
    error = Quoted(p.path) + " is damaged (" + why + ")";
    return false;
  }
  return true;
}

// The parts in row order must cover the picture's rows exactly once.
bool CheckCoverage(std::vector<Part*>& parts, std::string& error) {
  // A stable sort, so parts with the same first row keep the order given and the repeat message
  // names them in that order.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part* a, const Part* b) { return a->firstRow < b->firstRow; });
  uint64_t next = 0;
  const Part* previous = nullptr;
  for (const Part* p : parts) {
    // The next part starts after the row expected next, so the rows between are covered by no
    // part.
    if (p->firstRow > next) {
      error = Rows(next, p->firstRow) + " are missing" +
              (previous ? " (between " + Quoted(previous->path) + " and " + Quoted(p->path) + ")"
                        : " (before " + Quoted(p->path) + ")");
      return false;
    }
    // This cannot happen for the first part, since `next` starts at 0, so `previous` is set
    // whenever this branch runs.
    if (p->firstRow < next) {
      if (previous && previous->firstRow == p->firstRow && previous->endRow == p->endRow)
        error = Quoted(p->path) + " repeats " + Quoted(previous->path) + " (" +
                Rows(p->firstRow, p->endRow) + ")";
      else
        error = Quoted(previous->path) + " and " + Quoted(p->path) + " overlap at " +
                Rows(p->firstRow, std::min(next, p->endRow));
      return false;
    }
    next = p->endRow;
    previous = p;
  }
  // Every part has the same height (SamePicture), and JoinParts refuses an empty list, so front()
  // exists.
  if (next < parts.front()->height) {
    error = Rows(next, parts.front()->height) + " are missing (after " + Quoted(previous->path) + ")";
    return false;
  }
  return true;
}

// The joined picture's pixels as they are written: its zlib stream inflated (and dropped),
// so a join whose bands do not decode to the picture's rows is refused.
class StreamCheck {
 public:
  StreamCheck() { ok_ = inflateInit(&z_) == Z_OK; }
  ~StreamCheck() { inflateEnd(&z_); }
  // Inflates into out_ and discards the output; it only tracks success, the stream's end and
  // total_out.
  bool Feed(const uint8_t* bytes, size_t count) {
    if (!ok_ || count == 0) return ok_;
    if (ended_) return ok_ = false;
    z_.next_in = const_cast<Bytef*>(bytes);
    z_.avail_in = static_cast<uInt>(count);
    for (;;) {
      z_.next_out = out_;
      z_.avail_out = sizeof out_;
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // Z_BUF_ERROR only means no progress could be made with this input, so the check waits for
      // more rather than failing.
      if (r != Z_OK && r != Z_BUF_ERROR) {
        ok_ = false;
        break;
      }
      if (z_.avail_out != 0) break;  // it took all the input it could
    }
    // Bytes after the stream's end are no part of a picture.
    if (ended_ && z_.avail_in > 0) ok_ = false;
    return ok_;
  }
  // Fed everything: the stream ended, with exactly `bytes` filtered bytes.
  bool Complete(uint64_t bytes) const { return ok_ && ended_ && z_.total_out == bytes; }

 private:
  z_stream z_{};
  // Scratch space for the inflated bytes, overwritten on every call.
  uint8_t out_[1 << 16];
  bool ok_ = false, ended_ = false;
};

// The data of the chunks of a whole PNG stream part (the IDAT of PngStreamStart/End).
bool FeedChunks(StreamCheck& check, const std::string& chunks) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(chunks.data());
  for (size_t at = 0; at + 12 <= chunks.size();) {
    const uint32_t length = Get32BigEndian(p + at);
    if (std::memcmp(p + at + 4, "IDAT", 4) == 0 && !check.Feed(p + at + 8, length)) return false;
    at += 12 + length;
  }
  return true;
}

// Copies one part's bands to the output, checking their rows, each chunk's CRC and the
// part's own check sum, and feeding the pixels' stream to the check.
bool CopyBands(Part& p, OutputFile& out, PngBandWriter& writer, StreamCheck& check,
               std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(p.path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = "cannot read " + Quoted(p.path) + " again: " + std::strerror(errno);
    return false;
  }
  uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  std::vector<uint8_t> buffer(1 << 20);
  auto readSummed = [&](void* to, size_t n) {
    if (!ReadExactly(file.get(), to, n)) return false;
    crc = static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(to), n));
    return true;
  };
  auto damaged = [&](const std::string& why) {
    error = Quoted(p.path) + " is damaged (" + why + ")";
    return false;
  };
  auto put = [&](const void* bytes, size_t n) {
    if (out.Write(bytes, n)) return true;
    error = out.error();
    return false;
  };
  // The same bytes OpenPart read: fixed header, PNG header, settings length and settings.
  std::vector<uint8_t> head(kFixedHeader + p.pngHeader.size() + 8 + p.settings.size());
  if (!readSummed(head.data(), head.size())) return damaged("cannot read it again");
  // The grid is rebuilt from the part's own rows and band size; its count must equal the header's
  // band count.
  const BandGrid grid{static_cast<int>(p.firstRow), static_cast<int>(p.endRow),
                      static_cast<int>(std::min<uint64_t>(p.bandRows, 0x7FFFFFFF))};
  if (static_cast<uint64_t>(grid.Count()) != p.bands) return damaged("its band count");
  uint64_t consumed = head.size();
  for (int b = 0; b < grid.Count(); ++b) {
    uint8_t seg[kSegmentHeader];
    if (!readSummed(seg, sizeof seg)) return damaged("a band is cut short");
    const uint64_t first = Get64(seg), rows = Get64(seg + 8), raw = Get64(seg + 16);
    const uint32_t adler = Get32(seg + 24);
    uint64_t chunkBytes = Get64(seg + 32);
    consumed += sizeof seg;
    // Each band must sit where the grid puts it, fit within the body and hold rows × rowBytes
    // filtered bytes. For example, 64 rows of 3001 bytes give 192064.
    if (first != static_cast<uint64_t>(grid.First(b)) ||
        rows != static_cast<uint64_t>(grid.Rows(b)) || chunkBytes > p.bodyBytes - consumed ||
        raw != rows * p.rowBytes)
      return damaged("band " + std::to_string(b) + " is not where the grid puts it");
    consumed += chunkBytes;
    // Chunk by chunk: each an IDAT chunk within the band, its CRC right.
    while (chunkBytes > 0) {
      uint8_t chunkHead[8];
      // Fewer than 12 bytes left cannot hold even an empty chunk.
      if (chunkBytes < 12 || !readSummed(chunkHead, 8)) return damaged("a band is cut short");
      const uint64_t length = Get32BigEndian(chunkHead);
      if (std::memcmp(chunkHead + 4, "IDAT", 4) != 0 || length > chunkBytes - 12)
        return damaged("band " + std::to_string(b) + " holds something else than its pixels");
      if (!put(chunkHead, 8)) return false;
      // The CRC is recomputed over the type and data, as in CheckPngHeader, while the data is
      // copied.
      uint32_t chunkCrc = static_cast<uint32_t>(crc32_z(0L, chunkHead + 4, 4));
      for (uint64_t left = length; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        if (!readSummed(buffer.data(), n)) return damaged("a band is cut short");
        chunkCrc = static_cast<uint32_t>(crc32_z(chunkCrc, buffer.data(), n));
        // Fed in exactly the order the bytes are written, so the check sees the joined stream as
        // it will be on disk.
        if (!check.Feed(buffer.data(), n))
          return damaged("band " + std::to_string(b) + " does not decode");
        if (!put(buffer.data(), n)) return false;
        left -= n;
      }
      uint8_t stored[4];
      if (!readSummed(stored, 4)) return damaged("a band is cut short");
      if (Get32BigEndian(stored) != chunkCrc)
        return damaged("the check sum of a chunk of band " + std::to_string(b) + " does not match");
      if (!put(stored, 4)) return false;
      chunkBytes -= 12 + length;
    }
    // The chunks are already written, so a size of 0 writes nothing and only folds this band's
    // adler32 into the whole stream's, which End then writes.
    writer.Band(nullptr, 0, adler, raw);
  }
  // `consumed` counts the header, every segment header and every band's chunks; any other bytes
  // before the trailer are refused.
  if (consumed != p.bodyBytes) return damaged("bytes after its last band");
  if (crc != p.crc) return damaged("its check sum does not match");
  return true;
}
}  // namespace

// For example, (2, true, false) gives "supersample 2, antialias on, logo off"; parts join only
// when these texts are equal.
std::string PartSettings(int supersample, bool antialias, bool logo) {
  return "supersample " + std::to_string(supersample) + ", antialias " + (antialias ? "on" : "off") +
         ", logo " + (logo ? "on" : "off");
}

// Every byte written by Begin and Band passes through here, so size_ and crc_ cover the whole
// body.
bool PartWriter::Put(const void* bytes, size_t count) {
  crc_ = static_cast<uint32_t>(crc32_z(crc_, static_cast<const Bytef*>(bytes), count));
  size_ += count;
  return file_.Write(bytes, count);
}

bool PartWriter::Begin(const PngLayout& layout, const std::string& pngHeader,
                       const std::string& settings, int firstRow, int endRow, int bands) {
  // Reset, so one writer can start another part.
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  size_ = 0;
  // Zeroed, so the 4 bytes after the version stay 0.
  uint8_t head[kFixedHeader] = {};
  std::memcpy(head, kMagic, 16);
  Put32(head + 16, kVersion);
  Put64(head + 24, static_cast<uint64_t>(layout.width));
  Put64(head + 32, static_cast<uint64_t>(layout.height));
  Put64(head + 40, static_cast<uint64_t>(layout.bandRows));
  Put64(head + 48, static_cast<uint64_t>(firstRow));
  Put64(head + 56, static_cast<uint64_t>(endRow));
  Put64(head + 64, static_cast<uint64_t>(bands));
  Put64(head + 72, pngHeader.size());
  uint8_t settingsSize[8];
  Put64(settingsSize, settings.size());
  return Put(head, sizeof head) && Put(pngHeader.data(), pngHeader.size()) &&
         Put(settingsSize, 8) && Put(settings.data(), settings.size());
}

bool PartWriter::Band(int firstRow, int rows, const PngBand& band) {
  uint8_t seg[kSegmentHeader] = {};
  Put64(seg, static_cast<uint64_t>(firstRow));
  Put64(seg + 8, static_cast<uint64_t>(rows));
  Put64(seg + 16, band.rawBytes);
  Put32(seg + 24, band.adler);
  Put64(seg + 32, band.chunks.size());
  // A band with no chunks writes only its segment header.
  return Put(seg, sizeof seg) && (band.chunks.empty() || Put(band.chunks.data(), band.chunks.size()));
}

// Written directly, not through Put, so the trailer is not part of its own size or sum.
bool PartWriter::End() {
  uint8_t end[kTrailer];
  std::memcpy(end, kEndMagic, 16);
  Put64(end + 16, size_);
  Put32(end + 24, crc_);
  return file_.Write(end, sizeof end);
}

int JoinParts(const std::string& output, const std::vector<std::string>& paths,
              std::string& error) {
  if (paths.empty()) {
    error = "no part files to join";
    return 0;
  }
  std::vector<std::unique_ptr<Part>> parts;
  std::vector<Part*> order;
  // Every part is compared with the first; the first is compared with itself.
  for (const std::string& path : paths) {
    parts.push_back(std::make_unique<Part>());
    parts.back()->path = path;
    if (!OpenPart(*parts.back(), error)) return 0;
    // The parts are held by unique_ptr, so `first` and the pointers in `order` stay valid as the
    // vector grows.
    const Part& first = *parts.front();
    if (!parts.back()->SamePicture(first)) {
      error = Quoted(path) + " is a part of another picture than " + Quoted(paths.front());
      return 0;
    }
    if (parts.back()->settings != first.settings) {
      error = Quoted(path) + " was rendered with other settings (" + OneLine(parts.back()->settings) +
              ") than " + Quoted(paths.front()) + " (" + OneLine(first.settings) + ")";
      return 0;
    }
    order.push_back(parts.back().get());
  }
  if (!CheckCoverage(order, error)) return 0;

  OutputFile out;
  if (!out.Open(output)) {
    error = out.error();
    return 0;
  }
  StreamCheck check;
  // CopyBands writes the chunks to `out` directly; the writer writes the header, stream start and
  // end, and keeps the whole stream's adler32.
  PngBandWriter writer([&](const uint8_t* bytes, size_t count) { return out.Write(bytes, count); });
  // Every part has the same PNG header, so the first one's header serves. The stream start's zlib
  // header is also fed to the check, so it inflates the whole zlib stream.
  if (!writer.Begin(order.front()->pngHeader) || !FeedChunks(check, PngStreamStart())) {
    error = out.error().empty() ? "cannot check the joined picture" : out.error();
    return 0;
  }
  for (Part* p : order)
    if (!CopyBands(*p, out, writer, check, error)) return 0;  // the scratch file goes with `out`
  // The closing chunks from EndBytes are fed to the check first, so it sees the final block and
  // the adler32 before End writes them.
  if (!FeedChunks(check, writer.EndBytes()) || !writer.End()) {
    error = out.error().empty() ? "the parts do not decode into the picture's rows" : out.error();
    return 0;
  }
  const Part& any = *order.front();
  // Every row must decode: for example, 1000 rows of 3001 bytes must give 3001000 bytes.
  if (!check.Complete(any.height * any.rowBytes)) {
    error = "the parts do not decode into the picture's rows (" + Quoted(paths.front()) +
            " and the others may be damaged)";
    return 0;
  }
  // Only now does the file appear at the output path.
  if (!out.Commit()) {
    error = out.error();
    return 0;
  }
  return 1;
}
