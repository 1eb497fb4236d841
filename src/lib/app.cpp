#include "lib/app.h"

#include <cstdlib>

namespace tabrivo {

void run() { std::exit(0); }

}  // namespace tabrivo
