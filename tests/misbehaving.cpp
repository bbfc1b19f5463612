// A program that misbehaves as the real one must not, for the tests of what watches it: a
// "3D CUBE" window that stays black ("black"), shows one picture and then none ("still"), or
// shows a new one each frame ("flat"); none of them a frame of the cube, as each is all one
// colour. Any other way is refused, with status 2.
#include <GL/glut.h>

#include <cstdio>
#include <string>

namespace {

std::string how;
int frames = 0;

void display() {
  // Black; or red, or in turn red and yellow: face colours over the whole window, as no
  // frame has them.
  glClearColor(how == "black" ? 0.f : 1.f, how == "flat" ? float(++frames % 2) : 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  if (how == "flat") {
    glutPostRedisplay();
  }
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  how = argc > 1 ? argv[1] : "";
  if (how != "black" && how != "still" && how != "flat") {
    std::fprintf(stderr, "usage: %s black|still|flat\n", argv[0]);
    return 2;
  }
  glutInitWindowPosition(100, 100);  // wholly on the screen, where X can read it back
  glutCreateWindow("3D CUBE");
  glutDisplayFunc(display);
  glutMainLoop();
}
