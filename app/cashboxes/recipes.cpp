/*
 * Breaks a sold article down into the raw materials it consumes. EXPLOTA reads an article's recipe
 * lines, calls itself for each ingredient that has a recipe and adds the others to the result with
 * their quantity and cost. The portion factor shrinks or grows on the way down, while the sold
 * quantity is passed on unchanged. An ingredient reached by two routes appears twice in the
 * result, as nothing merges the rows.
 */
#include "app/cashboxes/recipes.h"

#include <cstdint>
#include <utility>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/messages.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

struct Article {
  bool found = false;
  double portions = 1;  // CAN_RECETA, 1 when 0
  double cost = 0;
  double conversion = 1;
};

// An unknown article comes back with portions 1, cost 0 and conversion 1. The table returns to the
// record it was on.
Article article_of(const std::string& company, const std::string& code, const TableRef& def_art) {
  Article a;
  dbf::Table& t = def_art->table();
  const std::uint32_t was = t.recno();
  if (t.seek(xb::Value(data::company_key(company) + xb::padr(xb::rtrim(code), 15)))) {
    a.found = true;
    const double portions = data::field_number(t, "CAN_RECETA");
    a.portions = portions == 0 ? 1 : portions;
    a.cost = data::field_number(t, "COSTO_PROM");
    a.conversion = data::field_number(t, "CONVERSION");
  }
  t.go_to(was);
  return a;
}

// The recipe's lines {ingredient, quantity per recipe}, read before any of them is exploded
// (the explosion of a sub-recipe moves the same table).
std::vector<std::pair<std::string, double>> recipe_lines(const std::string& company, const std::string& recipe,
                                                         const TableRef& det_art) {
  std::vector<std::pair<std::string, double>> lines;
  dbf::Table& t = det_art->table();
  const std::uint32_t was = t.recno();
  data::walk_key_prefix(t, data::company_key(company) + xb::padr(xb::rtrim(recipe), 15), [&] {
    lines.emplace_back(data::trimmed_field_text(t, "CODIGO"), data::field_number(t, "CANTIDAD1"));
    return true;
  });
  t.go_to(was);
  return lines;
}

}  // namespace

std::vector<Ingredient> EXPLOTA(const std::string& cNegocio, const std::string& cArticle, const TableRef& oDefArt,
                                const TableRef& oDetArt, int nDepth, double nFactor, double nQuantity, int nConvert) {
  std::vector<Ingredient> out;
  const std::string article = xb::rtrim(cArticle);
  // Depths 0 to 10 are exploded. This is what ends a recipe that contains itself: the branch adds
  // nothing, and the rest of the explosion goes on.
  if (nDepth > kMaxRecipeDepth) {
    data::show_message({"Excede recursividad", "Código: " + article, data::MessageIcon::Stop});
    return out;
  }
  const auto lines = recipe_lines(cNegocio, article, oDetArt);
  // Met only by the article first asked for, since the loop below recurses only into ingredients
  // with lines. Its quantity is not divided by CONVERSION.
  if (lines.empty()) {
    out.push_back({article, nFactor * nQuantity, article_of(cNegocio, article, oDefArt).cost});
    return out;
  }
  for (const auto& [ingredient, per_recipe] : lines) {
    const Article a = article_of(cNegocio, ingredient, oDefArt);
    if (!recipe_lines(cNegocio, ingredient, oDetArt).empty()) {
      // If a dish takes 2 of a sauce that yields 4 portions, factor 1 becomes 0.5; a sauce line of
      // 3 then gives 3 x 0.5 x 10 = 15 for ten dishes.
      std::vector<Ingredient> sub = EXPLOTA(cNegocio, ingredient, oDefArt, oDetArt, nDepth + 1,
                                            per_recipe * nFactor / a.portions, nQuantity, nConvert);
      out.insert(out.end(), sub.begin(), sub.end());
      continue;
    }
    const double conversion = nConvert == 1 ? a.conversion : 1;
    const double quantity = conversion == 0 ? 0 : per_recipe * nFactor * nQuantity / conversion;
    out.push_back({ingredient, quantity, a.cost});
  }
  return out;
}

std::vector<Ingredient> explode_sale(const std::string& company, const std::string& article, const TableRef& def_art,
                                     const TableRef& det_art, double quantity) {
  // A recipe yielding 8 starts at 1/8, so selling 2 consumes 4 x 1/8 x 2 = 1 of a line of 4,
  // before conversion.
  return EXPLOTA(company, article, def_art, det_art, 0, 1 / article_of(company, article, def_art).portions, quantity,
                 1);
}

}  // namespace cashboxes
