#include "game/ui/rank.h"

namespace game {

ENG_RECORD(RankLevel);
ENG_RECORD(Rank);

}  // namespace game
