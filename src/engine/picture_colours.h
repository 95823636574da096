// The engine's pictures coloured from their escape records: the Render Mode picture's
// records, the histogram's samples of a picture made in bands, and the colours of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/colouring_methods.h"
#include "engine/fractal.h"

// Keeps one record a pixel for a new Render Mode picture while the colouring needs them, and
// none (memory given back) otherwise.
void PrepareEscapeRecords(Fractal& f);

// FillBufferRows of a picture whose formulas count (CountingColours): the records of the
// worker's cells go to f.escapeRecords (when kept), their indices to the iteration buffer;
// low and high take the indices' range. scratch holds `count` ints.
void FillRecordRows(WorkerBlock& block, int firstRow, int rowStep, int count, int* scratch,
                    int& low, int& high);

// To be called after writing into f.escapeRecords anywhere but FillRecordRows and
// PrepareEscapeRecords (which do it themselves).
void EscapeRecordsWritten(Fractal& f);

// The settings and the palette as displayed (inversion applied); no distribution.
void MakeColourContext(const Fractal& f, ColourContext& c);

// The histogram's distribution of the Render Mode picture, from its own records.
void DistributionOfRecords(const Fractal& f, ValueDistribution& d);

// The histogram's distribution of a picture about to be made in bands: the sampled pixels
// (every fourth of every fourth row) computed on f.renderThreads threads, as the picture will
// compute them. Call under CountingColours. False when aborted through f.iterationStop.
bool SampleDistribution(const Fractal& f, int supersample, ValueDistribution& d);

// Colours the whole Render Mode picture from its records into rows of red, green, blue, 255
// (pitch bytes apart), on f.renderThreads threads. The histogram's distribution is kept
// with the picture until its records change.
void ColourRecordPicture(const Fractal& f, uint8_t* rgba, size_t pitch);

// The colours of a picture about to be made in bands (RenderBands): the context, and for the
// histogram its distribution sampled now. False when stopped through f.iterationStop.
bool PrepareBandColours(Fractal& f, int supersample, ColourContext& c, ValueDistribution& d);

// The Explore Mode view's gradient entries (gridCols x gridRows, row by row) from the records
// of its cells: the colouring's palette positions scaled to the text gradient (the index
// method and the inside keep the plain index). Computed on f.renderThreads threads.
void ExploreGradientEntries(Fractal& f, std::vector<int>& entries);
// The same from escape counts the formulas gave under CountingColours (in place; bands and
// histogram from the counts, smooth from the counts too), the gradient's inversion applied.
void GradientEntriesOfCounts(const Fractal& f, std::vector<int>& values);

// Takes new colouring settings: the pictures are recoloured from their records where those
// hold what the settings need (nothing computed again), and computed anew where they do not
// (the first colouring other than the plain index, shading that needs the distance).
void ChangeColouring(Fractal& f, const ColouringSettings& s);

// An iteration count for f's view chosen from its own escape counts: the sampled pixels
// (every eighth of every eighth row) are computed with counts growing fourfold from 1024
// until all but a thousandth of the escaping ones escape within a quarter of the count;
// the result is twice that quantile (at least 256), never more than the last count tried nor
// than `most`. f's count is left as it was.
int ChooseIterations(Fractal& f, int supersample, int most);
