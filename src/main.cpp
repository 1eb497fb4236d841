/*
 * Runs the application; once run() returns, the exit status is 0.
 */
#include "lib/app.h"

int main() { tabrivo::run(); }
