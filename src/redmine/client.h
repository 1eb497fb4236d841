#pragma once
// The connection to one Redmine server.
#include <string>

#include "lib/result.h"

namespace tabrivo {

class RedmineClient {
 public:
  // (`new` is a keyword, hence the name.)
  static Result<RedmineClient> create(std::string url, std::string api_key);

  const std::string& url() const { return url_; }

 private:
  std::string url_;
  std::string api_key_;
};

}  // namespace tabrivo
