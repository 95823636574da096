// Zoom movies computed once: the escape records of a whole flight into one point (the end
// view's centre) sampled on a log-polar grid, from which frames of any length, rate and
// speed are resampled without computing the fractal again.
//
// The grid. Row j (a zoom level, row 0 the outermost) lies at radius
// r_j = 2^(log2Outer - j * log2Step) plane units from the centre, column k at the angle
// 2 pi k / columns; log2Step = (2 pi / columns) / ln 2, so a map pixel is as wide as it is
// high (square in log-polar terms). The columns are chosen so that the map pixel at a frame's
// corner is no larger than the frame's pixel for frames up to the size the map was made
// for. Inside the last rows the end view itself is rendered directly as a square picture
// (endSide pixels a side, half side 2^log2EndHalf): the innermost disc of every frame.
// Rows 0 .. mapRows - 1 are the levels, rows mapRows .. mapRows + endSide - 1 the end
// picture's rows, cut into bands of bandRows rows (a band never holds rows of both).
//
// The file (numbers little-endian):
//   "MIRABO-ZOOMMAP\r\n" (16 bytes), version 1 (4), length of the shape text (4),
//   the shape text (ZoomMapShape::Text: the grid's values and the end fractal's file text),
//   first band, end band (bands first .. end - 1; 4 each), CRC-32 of everything so far (4)
//   per band: "BAND", its number, its raw length, its compressed length, the CRC-32 of its
//             raw bytes and of the compressed ones (4 each), the zlib stream
//             (raw: the counts of the band's points as int32, -1 for never escaped, then
//              the fractions of their continuous values as float)
//   "END!" (4), the number of bands held (4)
// A whole map holds every band; a part (one job of a map split over many) holds a range, and
// parts join into the bytes of one whole run. A map that is truncated, damaged or of another
// shape is refused with a message saying so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/escape_records.h"

class Fractal;

struct ZoomMapShape {
  std::string fractalText;  // the end view's fractal file text
  int frameWidth = 0, frameHeight = 0;  // the largest frames the map serves sharply
  int columns = 0;
  int mapRows = 0;
  int endSide = 0;
  int bandRows = 0;
  double log2Outer = 0, log2Step = 0, log2EndHalf = 0;
  double log2StartHeight = 0, log2EndHeight = 0;  // the movie's first and last frame heights

  int LevelBands() const { return (mapRows + bandRows - 1) / bandRows; }
  int Bands() const { return LevelBands() + (endSide + bandRows - 1) / bandRows; }
  // Band b: its first row (in the level rows, or in the end picture's), its rows, its width,
  // and whether it is of the end picture.
  struct BandPlace {
    bool end = false;
    int firstRow = 0, rows = 0, width = 0;
  };
  BandPlace Band(int b) const;
  std::string Text() const;
  static bool FromText(const std::string& text, ZoomMapShape& shape);
};

// The shape of a map of f's view (its centre the point the movie zooms into, its height the
// last frame's) out to frames startHeight high, for frames up to width x height pixels.
// "" or the reason it cannot be made (a start not above the end, a view too deep or too
// shallow for the map's numbers).
std::string PlanZoomMap(const Fractal& f, double log2StartHeight, int width, int height,
                        ZoomMapShape& shape);

// The records of band b (shape.Band(b).rows x width points, row by row), computed on
// f.renderThreads threads. Call under CountingColours. False when stopped through
// f.iterationStop.
bool ComputeZoomMapBand(const Fractal& f, const ZoomMapShape& shape, int b,
                        std::vector<EscapeRecord>& records);

// The band as the file stores it (its record, "BAND" to the end of its zlib stream).
std::string EncodeZoomMapBand(int b, const std::vector<EscapeRecord>& records);
std::string ZoomMapHead(const ZoomMapShape& shape, int firstBand, int endBand);
std::string ZoomMapTail(int bands);

// Writes bands first .. end - 1 of the map (all of them: a whole map) to path, under a scratch
// name until complete. progress(bandsDone, bands) after each band; it returns false to stop.
// 1 done, 0 failed (error), -1 stopped.
int WriteZoomMap(Fractal& f, const ZoomMapShape& shape, int firstBand, int endBand,
                 const std::string& path, const std::function<bool(int, int)>& progress,
                 std::string& error);

// The bytes a map (or the part of the bands given) takes on the disk, at most: the records
// uncompressed.
long long ZoomMapBytesAtMost(const ZoomMapShape& shape, int firstBand, int endBand);

// The band ranges of n jobs: each [first, end), as equal in points as bands allow.
std::vector<std::pair<int, int>> SplitZoomMap(const ZoomMapShape& shape, int jobs);

// Checks that the parts are of one map, complete, undamaged and cover its bands once each
// (in any order given), and writes the whole map at output. 1 done; 0 with the reason.
int JoinZoomMapParts(const std::string& output, const std::vector<std::string>& parts,
                     std::string& error);
// The same for parts covering bands first .. end - 1 of the map of `shape` (all of them: the
// whole map), written as the part of those bands.
int JoinZoomMapParts(const std::string& output, const std::vector<std::string>& parts,
                     const ZoomMapShape* shape, int firstBand, int endBand, std::string& error);

// True when path holds the complete part of bands first .. end - 1 of the map of this shape
// (its head, every band's record in order and its end; the bands' checks are the join's).
bool ZoomMapPartComplete(const std::string& path, const ZoomMapShape& shape, int firstBand,
                         int endBand);

// True when the file starts as a zoom map (or a part of one).
bool IsZoomMapFile(const std::string& path);

// A whole map opened for frames: its bands are read (and checked) as frames need them, and
// those no frame needs any more are let go, so memory holds the rows of one frame's depth.
class ZoomMapReader {
 public:
  // A map point as it is kept while frames need it (the count, kInside for never escaped,
  // and the fraction of the continuous value).
  struct Point {
    int32_t count;
    float fraction;
    bool Inside() const { return count < 0; }
    double Value() const { return count + static_cast<double>(fraction); }
  };
  // False with the reason: not a map, a part of one, truncated or damaged.
  bool Open(const std::string& path, std::string& error);
  const ZoomMapShape& shape() const { return shape_; }

  // The records of a frame width x height pixels, log2Height high, turned by the rotation
  // (sine, cosine) about the centre, resampled from the map (the continuous values
  // interpolated between the four nearest points; a point next to one that never escaped
  // takes the nearest's). False with the reason when a band fails its check.
  bool Frame(double log2Height, int width, int height, double sine, double cosine, int threads,
             std::vector<EscapeRecord>& out, std::string& error);

 private:
  const std::vector<Point>* BandRecords(int b, std::string& error);
  std::string path_;
  ZoomMapShape shape_;
  std::vector<long long> offsets_;  // of each band's record in the file
  std::map<int, std::vector<Point>> cache_;
};

// The frame heights of a movie: log2 of each frame's height, from the map's start to its
// end, at a constant zoom rate or eased (still at both ends).
std::vector<double> ZoomMovieHeights(const ZoomMapShape& shape, int frames, bool eased,
                                     int width, int height);

// The colours of a frame's records (red, green, blue, 255 a pixel) by f's colouring and
// palette; the histogram takes its distribution from the frame itself.
void ColourZoomFrame(const Fractal& f, const std::vector<EscapeRecord>& records, int width,
                     int height, uint8_t* rgba);
