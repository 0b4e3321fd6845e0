/*
 * Formats an installed product's three fields into one text, each field in quotes.
 */
#include "launcher/update/context/InstalledProduct.h"

std::string DescribeProduct(const InstalledProduct& product) {
    return "sku '" + product.sku + "' language '" + product.language + "' version '" + product.version + "'";
}
