#pragma once

// Asks for GLUT's default size when GLUT's own -geometry parsing left an initial size
// with a side below 1, which X refuses, or past 16384, which Mesa's software renderer
// never draws whole.
// Call after glutInit, before glutCreateWindow.
void keepInitialWindowSizeUsable();

// Names the current GL window's class for the desktop: the instance is the program's name
// as started (program, argv[0], without its folders), the class the desktop entry's id.
// Call once glutCreateWindow has made the window's context current.
void nameWindowClass(char* program);
