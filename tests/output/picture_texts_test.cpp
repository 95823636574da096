// The fractal a picture carries: loaded from the picture alone, it draws the same picture at
// the picture's size and at any other, with the same palette and waypoints.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "engine/picture_render.h"
#include "output/picture_texts.h"
#include "output/png_bands.h"
#include "output/streamed_picture.h"
#include "test_support.h"

namespace {
struct Drawing {
  int formula, seed, fixedAspect;
  double view[4];
  double modifiers[4];
  bool invert;
};

// The fractal of the setup at a picture size, as a render sets it up: the view widened to the
// picture's proportions unless the aspect is fixed.
void Prepare(Fractal& f, const Drawing& s, int w, int h) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(s.formula, 80, 100.0, 0.3, s.seed, s.view[0], s.view[2], s.view[1], s.view[3],
               s.modifiers[0], s.modifiers[1], s.modifiers[2], s.modifiers[3], 1, 0.14, 1.0, 2);
  f.record.functionNo = s.formula;
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i),
                                         static_cast<uint8_t>(i / 2), 0};
  f.invertPalette = s.invert;
  f.waypointTable = {{"64", "100.0", "-2", "1", "-1", "1", "0", "1", "2", "0", "0", "0", "2.0",
                      "0.14", "1", "2"}};
}

std::vector<int> Indices(Fractal& f) {
  f.AllocateIterationBuffer();
  EXPECT_EQ(RenderPicture(f, 0), 1);
  return f.iterationBuffer;
}
}  // namespace

TEST(PictureTexts, APictureDrawsItsFractalAgainAtAnySize) {
  const Drawing setups[] = {
      {1, 0, 0, {-2.2, -1.5, 0.8, 1.5}, {1, 2, 0, 0}, false},
      // A random formula with its seed; modifiers the record does not mark as used.
      {100, 77, 0, {-1.5, -1, 0.5, 1}, {0.1, 0.1, 0.1, 0.25}, true},
      {402, 0, 1, {-1, -1.25, 1.5, 0.5}, {8, 1.5, 1, 1}, false},
  };
  for (const Drawing& s : setups) {
    const std::string what = "formula " + std::to_string(s.formula);
    TempDir dir;
    Fractal original;
    Prepare(original, s, 90, 60);
    StreamRequest request;
    request.width = 90;
    request.height = 60;
    request.picture = dir.file("small.png");
    request.texts = PictureTexts(original, s.fixedAspect);
    if (s.fixedAspect == 0) original.CorrectAspectRatio(90, 60);
    std::string error;
    ASSERT_EQ(StreamPicture(original, request, {}, error), 1) << error;

    for (const auto& [w, h] : {std::pair<int, int>{90, 60}, {200, 90}, {50, 120}}) {
      Fractal expected;
      Prepare(expected, s, w, h);
      if (s.fixedAspect == 0) expected.CorrectAspectRatio(w, h);
      Fractal loaded;
      loaded.renderWidth = w;
      loaded.renderHeight = h;
      loaded.renderThreads = 3;
      loaded.SetMode(kRenderMode);
      bool hasPalette = false;
      ASSERT_TRUE(LoadFractalFromPicture(loaded, dir.file("small.png"), hasPalette, error))
          << what << ": " << error;
      EXPECT_TRUE(hasPalette) << what;
      EXPECT_TRUE(Indices(loaded) == Indices(expected)) << what << " at " << w << "x" << h;
      EXPECT_EQ(PaletteText(loaded), PaletteText(expected)) << what;
      EXPECT_EQ(loaded.waypointTable, expected.waypointTable) << what;
    }
  }
}

namespace {
// A whole PNG chunk: length, type, data, CRC.
std::string Chunk(const std::string& type, const std::string& body) {
  std::string c(4, '\0');
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) c[static_cast<size_t>(i)] = static_cast<char>(n >> (24 - 8 * i));
  c += type + body;
  const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(c.data() + 4), 4 + body.size());
  for (int i = 0; i < 4; ++i) c += static_cast<char>(crc >> (24 - 8 * i));
  return c;
}

std::string Packed(const std::string& text) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(text.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 9),
            Z_OK);
  return std::string(packed.begin(), packed.begin() + static_cast<long>(size));
}

// An iTXt chunk of the fractal's keyword, its text compressed or not.
std::string FractalText(const std::string& text, bool compressed) {
  return Chunk("iTXt", std::string(kFractalTextKeyword) +
                           (compressed ? std::string("\0\1\0\0\0", 5) + Packed(text)
                                       : std::string("\0\0\0\0\0", 5) + text));
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";
const std::string kHeader = Chunk("IHDR", std::string("\0\0\0\x0a\0\0\0\x0a\x08\x03\0\0\0", 13));
}  // namespace

TEST(PictureTexts, ReadsCompressedTextsAndRefusesPicturesWithoutAFractal) {
  TempDir dir;
  // A picture whose fractal some tool compressed (iTXt compression flag 1).
  const std::string fractal = "[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=33\n";
  dir.write("packed.png", kSignature + kHeader + FractalText(fractal, true) + Chunk("IEND", ""));
  std::vector<PngText> texts;
  ASSERT_TRUE(ReadPngTexts(dir.file("packed.png"), texts));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, fractal);
  Fractal f;
  bool hasPalette = true;
  std::string error;
  ASSERT_TRUE(LoadFractalFromPicture(f, dir.file("packed.png"), hasPalette, error)) << error;
  EXPECT_EQ(f.iterations, 33);
  EXPECT_FALSE(hasPalette);
  EXPECT_EQ(f.record.fileTitle, "packed");

  dir.write("plain.png", kSignature + kHeader + Chunk("tEXt", std::string("Comment\0hello", 13)) +
                             Chunk("IEND", ""));
  EXPECT_FALSE(LoadFractalFromPicture(f, dir.file("plain.png"), hasPalette, error));
  EXPECT_NE(error.find("carries no fractal"), std::string::npos) << error;
  dir.write("cut.png", kSignature + kHeader + FractalText(fractal, false).substr(0, 20));
  EXPECT_FALSE(LoadFractalFromPicture(f, dir.file("cut.png"), hasPalette, error));
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

// What a picture from anywhere may hold: damaged chunks, texts that would fill memory, a
// fractal text that is none. Each is refused with its reason, within bounded memory.
TEST(PictureTexts, RefusesDamagedAndOversizedPicturesWithTheReason) {
  TempDir dir;
  const std::string fractal = "[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=33\n";
  std::string flipped = FractalText(fractal, false);
  flipped[flipped.size() - 8] ^= 0x01;  // a digit of ITERATIONS, the CRC left as it was
  const std::string big(kMaxPngTextBytes + 1, 'x');
  const std::string third(kMaxPngTextsBytes / 3 + 1, 'y');
  struct Case {
    const char* what;
    std::string chunks;  // after the signature
    const char* says;
  } cases[] = {
      {"a flipped byte", kHeader + flipped, "check sum of its iTXt chunk does not match"},
      {"a damaged header", kHeader.substr(0, 20) + "XXXX" + kHeader.substr(24), "check sum of its IHDR"},
      {"no header first", FractalText(fractal, false), "does not start with its header"},
      {"a chunk without a name", kHeader + std::string("\0\0\0\0\0\0\0\0", 8), "has no name"},
      {"a chunk of 3 GB", kHeader + std::string("\xc0\0\0\0iTXt", 8), "claims"},
      {"a compressed text beyond bounds", kHeader + FractalText(big, true), "grows beyond 16 MiB"},
      {"a text beyond bounds", kHeader + FractalText(big, false), "a text of more than 16 MiB"},
      {"texts beyond bounds together",
       kHeader + FractalText(third, true) + FractalText(third, true) + FractalText(third, true),
       "texts hold more than 32 MiB"},
      {"a damaged compressed text", kHeader + Chunk("iTXt", std::string(kFractalTextKeyword) +
                                                                std::string("\0\1\0\0\0junk", 9)),
       "a compressed text that is damaged"},
      {"a text that is no fractal", kHeader + FractalText("just a note", false),
       "holds no [FRACTAL] section"},
      {"deep keys that cannot be read",
       kHeader + FractalText(fractal + "CENTRE_X=junk\nCENTRE_Y=0\nWIDTH=1e-30\nHEIGHT=1e-30\n", false),
       "deep view that cannot be read"},
  };
  for (const Case& c : cases) {
    dir.write("hostile.png", kSignature + c.chunks + Chunk("IDAT", "") + Chunk("IEND", ""));
    Fractal f;
    bool hasPalette = false;
    std::string error;
    EXPECT_FALSE(LoadFractalFromPicture(f, dir.file("hostile.png"), hasPalette, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PictureTexts, NamesWhatAFileIs) {
  TempDir dir;
  const struct {
    std::string bytes;
    const char* kind;
  } cases[] = {
      {"", "an empty file"},
      {kSignature + kHeader, "a PNG picture"},
      {std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), "a JPEG picture"},
      {std::string("\x89MIRABO-PART\r\n\x1a\n", 16), "a part file"},
      {"GIF89a", "a GIF picture"},
      {std::string("ab\0cd", 5), "a binary file"},
      {"[FRACTAL]\nFUNCTION_NO=1\n", ""},
  };
  for (const auto& c : cases) {
    dir.write("file", c.bytes);
    const std::string kind = KindOfFile(dir.file("file"));
    if (*c.kind == '\0')
      EXPECT_EQ(kind, "") << c.bytes;
    else
      EXPECT_EQ(kind.rfind(c.kind, 0), 0u) << kind;
  }
}
