/* The floor of a whole-frame box or line benchmark: exactly the GL calls that
 * strobe makes for a frame of N boxes (DrawBoxWithColor) or N lines (DrawLine)
 * as bench/render/frame_bench.lua draws them, with no script and no host
 * around them. Same window, GL defaults and projection, same batches (2500
 * quads or 5000 segments per glDrawElements, client-side arrays, 32-bit
 * indices), same frame loop; the arrays are filled once up front, so what is
 * left is the GL work any host issuing these calls must pay for.
 *
 * Usage: gl_floor boxes|lines N [measured frames] [ns per item]
 * Prints the same line as frame_bench.lua, with "(floor)" at its end. The
 * optional last argument adds that much busy CPU time per box or line before
 * the frame's draws, to stand in for a host's own work (script, bindings). */
#include <GLFW/glfw3.h>

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kWidth = 800, kHeight = 600, kWarmup = 20, kQuadBatch = 2500, kLineBatch = 5000 };

static float* vertices;
static float* colors;
static float* texCoords;
static unsigned* indices;

/* The boxes of frame_bench.lua at time 0: 4 x 4 pixels, angle i * 7 degrees. */
static void FillBoxes(int count) {
  static const float kOffsetX[4] = {1, 1, -1, -1}, kOffsetY[4] = {1, -1, -1, 1};
  static const float kTexCoords[8] = {1, 1, 1, 0, 0, 0, 0, 1};
  vertices = malloc(sizeof(float) * 8 * (size_t)count);
  colors = malloc(sizeof(float) * 16 * (size_t)count);
  texCoords = malloc(sizeof(float) * 8 * (size_t)count);
  indices = malloc(sizeof(unsigned) * 4 * kQuadBatch);
  for (int i = 1; i <= count; ++i) {
    const int q = i - 1;
    const double x = (i * 37) % kWidth, y = (i * 53) % kHeight;
    const float shade = (float)((i % 256) / 255.0);
    const double radians = fmod(i * 7.0, 360.0) * 3.14159265358979323846 / 180.0;
    const float s = (float)sin(radians), c = (float)cos(radians);
    for (int k = 0; k < 4; ++k) {
      const float dx = 2 * kOffsetX[k], dy = 2 * kOffsetY[k];
      vertices[8 * q + 2 * k] = (float)(x + (c * dx - s * dy));
      vertices[8 * q + 2 * k + 1] = (float)(y + (s * dx + c * dy));
      float* color = colors + 16 * q + 4 * k;
      color[0] = shade, color[1] = 1 - shade, color[2] = 0.5f, color[3] = 1;
    }
    memcpy(texCoords + 8 * q, kTexCoords, sizeof kTexCoords);
  }
  for (int i = 0; i < 4 * kQuadBatch; ++i) indices[i] = (unsigned)i;
}

/* The lines of frame_bench.lua at time 0: (x, y) to (x + 4, y). */
static void FillLines(int count) {
  vertices = malloc(sizeof(float) * 4 * (size_t)count);
  colors = malloc(sizeof(float) * 8 * (size_t)count);
  indices = malloc(sizeof(unsigned) * 2 * kLineBatch);
  for (int i = 1; i <= count; ++i) {
    const int q = i - 1;
    const float x = (float)((i * 37) % kWidth), y = (float)((i * 53) % kHeight);
    const float shade = (float)((i % 256) / 255.0);
    const float v[4] = {x, y, x + 4, y};
    const float c[8] = {shade, 0, 1 - shade, 1, 1 - shade, 1, shade, 1};
    memcpy(vertices + 4 * q, v, sizeof v);
    memcpy(colors + 8 * q, c, sizeof c);
  }
  for (int i = 0; i < 2 * kLineBatch; ++i) indices[i] = (unsigned)i;
}

static void DrawBoxes(int count) {
  /* FlushPipe's texture bind, then one vertex-array draw per full batch. */
  for (int first = 0; first < count; first += kQuadBatch) {
    const int n = count - first < kQuadBatch ? count - first : kQuadBatch;
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices + 8 * first);
    glColorPointer(4, GL_FLOAT, 0, colors + 16 * first);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords + 8 * first);
    glDrawElements(GL_QUADS, 4 * n, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
}

static void DrawLines(int count) {
  for (int first = 0; first < count; first += kLineBatch) {
    const int n = count - first < kLineBatch ? count - first : kLineBatch;
    glLineWidth(1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices + 4 * first);
    glColorPointer(4, GL_FLOAT, 0, colors + 8 * first);
    glDrawElements(GL_LINES, 2 * n, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
}

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static void Spin(double seconds) {
  const double end = Seconds() + seconds;
  while (Seconds() < end) {
  }
}

/* The window and GL defaults strobe's OpenWindow sets up. */
static GLFWwindow* OpenFloorWindow(void) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "strobe floor", NULL, NULL);
  if (window == NULL) return NULL;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(1.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  return window;
}

int main(int argc, char** argv) {
  const int lines = argc > 1 && strcmp(argv[1], "lines") == 0;
  const int count = argc > 2 ? atoi(argv[2]) : 10000;
  const int measured = argc > 3 ? atoi(argv[3]) : 200;
  const double hostSeconds = argc > 4 ? atof(argv[4]) * 1e-9 * count : 0.0;
  if (count < 1 || measured < 1) {
    fprintf(stderr, "usage: gl_floor boxes|lines N [frames]\n");
    return 1;
  }
  /* Mesa frees large blocks at the top of the heap during every frame; with no
   * other allocations above them, glibc would hand the pages back to the
   * kernel each time and fault them in again (strobe's script heap keeps them
   * in use). No host needs to pay for that. */
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  glfwInit();
  GLFWwindow* window = OpenFloorWindow();
  if (window == NULL) {
    fprintf(stderr, "could not create window\n");
    return 1;
  }
  if (lines) {
    FillLines(count);
  } else {
    FillBoxes(count);
  }

  double start = 0;
  for (int frame = 1; frame <= kWarmup + measured + 1; ++frame) {
    const double now = glfwGetTime();
    if (frame == kWarmup + 1) start = now;
    if (frame == kWarmup + measured + 1) {
      const double seconds = now - start, fps = measured / seconds;
      printf("%s N=%d: %.1f frames/s, %.0f %s/s, %.1f ns per %s (floor)\n", lines ? "lines" : "boxes", count, fps,
             fps * count, lines ? "lines" : "boxes", seconds / ((double)measured * count) * 1e9,
             lines ? "line" : "box");
      break;
    }
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (hostSeconds > 0) Spin(hostSeconds);
    if (lines) {
      DrawLines(count);
    } else {
      DrawBoxes(count);
    }
    glfwSwapBuffers(window);
    glfwPollEvents();
  }
  glfwTerminate();
  return 0;
}
