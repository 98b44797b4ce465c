/*
 * Passes the command line to RunKestrane and returns its result as exit status.
 */
#include "app/essai3.h"

int main(int argc, char** argv)
{
    return RunKestrane(argc, argv);
}
