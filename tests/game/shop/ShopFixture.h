#pragma once
// The real menu scene's shop on one logged-in peer, against the local
// backend. The backend's catalogue is the scene's own list of entries, so a
// purchase the shop allows is one the backend can price.
#include <algorithm>
#include <map>
#include <string>

#include "game/avatar/MenuSkin.h"
#include "game/interface/MenuFixture.h"

namespace shoptest {

class ShopTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (server) server->SetFile("discounts.txt", "&NO DISCOUNTS");
    }
    // A peer in the menu with the shop open and its discount file read.
    menutest::Peer& OpenShop(const std::function<void(backend::Account&)>& edit,
                             const std::string& emotes = "Wave,Point&Wave") {
        menutest::Peer& p = AddPeer("Shopper", false, emotes, edit);
        shop = p.world->FindObjectOfType<game::MenuSkin>(true);
        EXPECT_TRUE(shop);
        for (const game::Skin& s : shop->skins) server->SetCatalogueItem(s.name, s.price, s.requiredRank);
        EXPECT_TRUE(RunUntil(p, [&] { return server->Count("/files/discounts.txt") >= 1 && !shop->Busy(); }));
        EXPECT_TRUE(Click(p, "Shop Button/Shop"));
        EXPECT_TRUE(p.ui->Visible("Shop/Panel"));
        return p;
    }
    void OpenTab(menutest::Peer& p, const std::string& tab) { EXPECT_TRUE(Click(p, "Shop/Panel/" + tab)); }
    // Picks an entry of a tab and presses that tab's buy button.
    bool PressBuy(menutest::Peer& p, const std::string& list, const std::string& entry) {
        return Click(p, "Shop/Panel/" + list + "/" + entry) && Click(p, "Shop/Panel/" + list + "/Buy");
    }
    bool Yes(menutest::Peer& p) { return Click(p, "Interface/YesNoPanel/Window/Yes"); }
    // Until the shop's requests are over: a success chains the skin sync and
    // the discount file without a frame between them.
    bool Settle(menutest::Peer& p) { return RunUntil(p, [&] { return !shop->Busy(); }); }
    std::map<std::string, std::string> Form(const backend::RecordedRequest& r) {
        std::map<std::string, std::string> out;
        for (auto& f : r.fields) out[f.name] = f.value;
        return out;
    }
    std::map<std::string, std::string> LastForm(std::string_view path) {
        auto sent = server->To(path);
        return sent.empty() ? std::map<std::string, std::string>{} : Form(sent.back());
    }
    std::string ErrorTitle(menutest::Peer& p) {
        return p.ui->Visible("Interface/ErrorPanel") ? p.ui->Text("Interface/ErrorPanel/Window/Title") : "";
    }
    std::string Notice() { return game::UIStuff::Get().notificationText ? game::UIStuff::Get().notificationText->text : ""; }

    plat::Ref<game::MenuSkin> shop;
};

}  // namespace shoptest
