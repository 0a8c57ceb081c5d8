// Entry point of the converter program "Mellifer".
#include "tools/Mellifer.h"

int main(int argc, char** argv) { return Mellifer::Run(argc, argv); }
