// Must not compile: the window sees the experiment's public headers, never the model's.
#include "model/model_parameters.h"

int main() {
    return 0;
}
