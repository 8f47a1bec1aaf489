/* rlgl, raylib 5.0's immediate-mode layer: the subset Vorlingo uses.
 *
 * Vertices go into one preallocated batch, drawn only when it must be: a second
 * texture, a full buffer, the end of the frame (platform/README.md lists every
 * case). Every primitive becomes triangles there, so a change of primitive mode
 * does not draw the batch.
 * rlBegin(RL_QUADS) takes four vertices per quad, counter-clockwise from the front.
 */
#ifndef RLGL_H
#define RLGL_H

#ifndef RLAPI
#define RLAPI
#endif

#define RL_LINES     0x0001
#define RL_TRIANGLES 0x0004
#define RL_QUADS     0x0007

#if defined(__cplusplus)
extern "C" {
#endif

RLAPI void rlBegin(int mode);
RLAPI void rlEnd(void);
RLAPI void rlVertex2f(float x, float y);
RLAPI void rlVertex3f(float x, float y, float z);
RLAPI void rlTexCoord2f(float x, float y);
RLAPI void rlNormal3f(float x, float y, float z);
RLAPI void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
RLAPI void rlSetTexture(unsigned int id);          /* 0 selects the default white texture */
RLAPI unsigned int rlGetTextureIdDefault(void);
RLAPI void rlDrawRenderBatchActive(void);          /* draw what the batch holds now */

#if defined(__cplusplus)
}
#endif

#endif /* RLGL_H */
