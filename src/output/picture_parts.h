// Part files: the compressed bands of some rows of one PNG picture, made on any machine, and
// the join that makes the PNG of them by copying those bands (nothing is decompressed or
// compressed again). Parts cut at the picture's band grid (as --split gives them) join into
// exactly the bytes of one whole run.
//
// Layout (numbers little-endian):
//   "\x89MIRABO-PART\r\n\x1a\n" (16 bytes), version 2 (4), 0 (4)
//   width, height, band rows, first row, end row (rows first .. end - 1), band count (8 each)
//   length of the PNG header (8), the PNG header (everything before its first IDAT chunk)
//   length of the settings (8), the settings (PartSettings: what else changed the pixels)
//   per band: first row, rows, filtered bytes (8 each), their adler32 (4), 0 (4),
//             length of its IDAT chunks (8), the IDAT chunks
//   "MIRABO-PART-END\n" (16), the bytes before this end (8), their CRC-32 (4)
// The end tells a complete part from a truncated one before anything is joined; the CRC
// finds a damaged one while it is copied. The join also checks each part's PNG header and
// every chunk's CRC, and inflates the joined stream as it is written (so a crafted part
// with its sums made again still cannot make an unreadable picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/png_bands.h"

class OutputFile;

// The settings besides the fractal (which the PNG header's texts carry) that change a
// part's pixels; parts of other settings are not joined.
std::string PartSettings(int supersample, bool antialias, bool logo);

class PartWriter {
 public:
  explicit PartWriter(OutputFile& file) : file_(file) {}
  // rows firstRow .. endRow - 1 of the picture, in `bands` bands.
  bool Begin(const PngLayout& layout, const std::string& pngHeader, const std::string& settings,
             int firstRow, int endRow, int bands);
  bool Band(int firstRow, int rows, const PngBand& band);
  bool End();

 private:
  bool Put(const void* bytes, size_t count);
  OutputFile& file_;
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
};

// Checks that the parts are of one picture and its settings, complete, undamaged, and cover
// its rows once each (in any order given), and writes the PNG at output; the parts are
// opened one at a time. 1 done; 0 with the reason in error and no
// file at output (an old one there stays).
int JoinParts(const std::string& output, const std::vector<std::string>& parts,
              std::string& error);
