#include "redmine/client.h"

namespace tabrivo {

Result<RedmineClient> RedmineClient::create(std::string, std::string) { return make_error("not built yet"); }

}  // namespace tabrivo
