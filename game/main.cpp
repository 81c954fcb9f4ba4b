#include "engine/app/Runtime.h"
int main() {
    eng::Runtime runtime;
    for (int i = 0; i < 10; ++i) runtime.Frame(1.f / 70.f);
    return 0;
}
