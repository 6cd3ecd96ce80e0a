// Compiles: what the window may include, as the window includes it.
#include "analysis/analysis_run.h"
#include "classroom/scenario_session.h"
#include "experiment/experiment.h"

int main() {
    return 0;
}
