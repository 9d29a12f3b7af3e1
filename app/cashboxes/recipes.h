#pragma once
// The recipe explosion of the sales point's articles: what a sold quantity of an article
// consumes of its raw materials, through recipes of recipes (DET_ART lines by company + recipe)
// down to the articles that have no recipe of their own (DEF_ART by company + article). A recipe
// yields CAN_RECETA portions (1 when 0); an ingredient's quantity is divided by its CONVERSION
// when converting, and a conversion of 0 consumes nothing. Recursion stops below ten levels
// with the message "Excede recursividad" titled "Código: " + the article.

#include <string>
#include <vector>

#include "core/data/tables.h"

namespace cashboxes {

struct Ingredient {
  std::string code;      // the raw material (DEF_ART.CODIGO, trailing blanks cut)
  double quantity = 0;   // consumed
  double cost = 0;       // its average cost, COSTO_PROM
};

inline constexpr int kMaxRecipeDepth = 10;

// EXPLOTA of the mixin DES_RECE: the consumption of nQuantity of cArticle at depth nDepth, with
// the portion factor nFactor; nConvert 1 divides by the ingredients' CONVERSION. oDefArt is
// DEF_ART on its order DEF_ART, oDetArt DET_ART on DET_ART2; both are left where they were.
std::vector<Ingredient> EXPLOTA(const std::string& cNegocio, const std::string& cArticle, const TableRef& oDefArt,
                                const TableRef& oDetArt, int nDepth, double nFactor, double nQuantity, int nConvert);

// The explosion of a sold quantity: depth 0, factor 1 / the article's CAN_RECETA (1 when 0),
// converting.
std::vector<Ingredient> explode_sale(const std::string& company, const std::string& article, const TableRef& def_art,
                                     const TableRef& det_art, double quantity);

}  // namespace cashboxes
