// Status texts of a solver end code and result kind, as the server reports an analysed project.
#include <climits>
#include <cstring>

#include "clientpanel.h"

namespace jobclient {

namespace {

enum KindMatch { AnyKind, KindOne, NotKindOne };

struct StatusRow {
    int lo, hi;  // code range, both included
    KindMatch kind;
    const char* key;  // Japanese text, the key of its English twin
};

// The first matching row decides.
const StatusRow kStatusRows[] = {
    {-9001, -9000, AnyKind, "異常終了(code:6 最初のステップで計算不能)"},
    {INT_MIN, -9002, AnyKind, "処理中(破壊進行初期で計算不能のため再実行)"},
    {0, INT_MAX, AnyKind, "正常終了"},
    {-100, -100, KindOne, "正常終了(code:100 中止までの途中結果です)"},
    {-9, -9, KindOne, "正常終了(code:9)"},
    {-8, -8, KindOne, "正常終了(code:8)"},
    {-5, -5, KindOne, "正常終了(code:5 メモリ不足により中断しました)"},
    {-4, -4, KindOne, "正常終了(code:4)"},
    {-3, -3, KindOne, "正常終了(code:3)"},
    {INT_MIN, -1, KindOne, "正常終了"},
    {-100, -100, NotKindOne, "異常終了(code:100 中止ボタンにより強制終了しました)"},
    {-9, -9, NotKindOne, "異常終了(code:9 非線形の繰返し計算が未収束でした)"},
    {-8, -8, NotKindOne, "異常終了(code:8 ＣＧ法で解が得られませんでした)"},
    {-7, -7, NotKindOne, "異常終了(code:7 初期で解析不能になりました)"},
    {-6, -6, NotKindOne, "異常終了(code:6 最初のステップで計算不能)"},
    {-5, -5, NotKindOne, "異常終了(code:5 メモリ不足により実行できません)"},
    {-4, -4, NotKindOne, "異常終了(code:4 拘束条件が不安定です)"},
    {-3, -3, NotKindOne, "異常終了(code:3 要素形状が解析に適しません)"},
    {-2, -2, NotKindOne, "異常終了(code:2 入力データエラー)"},
    {INT_MIN, -1, NotKindOne, "異常終了"},
};

const char* status_key(int code, int kind) {
    for (const auto& r : kStatusRows) {
        if (code < r.lo || code > r.hi) continue;
        if (r.kind == KindOne && kind != 1) continue;
        if (r.kind == NotKindOne && kind == 1) continue;
        return r.key;
    }
    return "異常終了";
}

}  // namespace

void TMainForm::status_comment(int code, int kind, int size, char* out) const {
    if (!out || size <= 0) return;
    std::memset(out, 0, static_cast<size_t>(size));
    const std::string key = status_key(code, kind);  // the text may be the key's own characters
    const char* t = texts.getCstring(key);
    std::memcpy(out, t, std::min(std::strlen(t), static_cast<size_t>(size - 1)));
}

std::string TMainForm::status_text(int code, int kind) const { return texts.getString(status_key(code, kind)); }

}  // namespace jobclient
