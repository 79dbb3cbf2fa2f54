#pragma once

#include "model/reveal_service.h"

#include <vector>

namespace tapegrove::testkit {

// Records every path it was asked to show, in order.
class FakeRevealService : public RevealService {
public:
    std::vector<QString> revealed;

    void reveal(const QString& path) override { revealed.push_back(path); }
};

} // namespace tapegrove::testkit
