#pragma once
// What is installed, as the update service is asked about it: the product (SKU), the language and the
// installed version, all as the list and the manifests spell them. Platform-free.
#include <string>

struct InstalledProduct {
    std::string sku;
    std::string language;
    std::string version;
};

// "sku 'X' language 'Y' version 'Z'", for the diagnostic log.
std::string DescribeProduct(const InstalledProduct& product);
