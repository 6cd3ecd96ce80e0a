// Must not compile: the window sees the experiment's public headers, never the file format's.
#include "files/data_file.h"

int main() {
    return 0;
}
