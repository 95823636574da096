// OpenGL textures from SDL surfaces, shared by the console atlas and the Render Mode picture.
#pragma once

struct SDL_Surface;

// The smallest power of two that is at least n (1 for n <= 1); 0 when that exceeds 2^30.
int NextPowerOfTwo(int n);

// Makes a texture of NextPowerOfTwo(w) x NextPowerOfTwo(h) holding the whole surface in its
// top-left corner. minFilter/magFilter are GL filter enums; bgr takes a 32-bit surface's bytes
// as B, G, R, A instead of R, G, B, A. Returns the texture name, 0 on failure ("Out Of Memory"
// is shown when OpenGL ran out of memory).
unsigned UploadTexture(SDL_Surface* surface, int minFilter, int magFilter, int bgr);

// Deletes the texture (when there is one) and sets its name to 0.
void DeleteTexture(unsigned& texture);

// A 32-bit surface of R, G, B, A bytes for textures; null when it cannot be had.
SDL_Surface* CreateTextureSurface(int width, int height);
// Frees the surface (when there is one) and sets the pointer to null.
void FreeSurface(SDL_Surface*& surface);
