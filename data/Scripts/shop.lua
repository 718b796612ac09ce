-- The shop's script: started when its interface is shown, it draws the
-- interface every frame. The seven catalogues show what is on sale by now
-- and what the car carries; a click on an item shows it, Buy fits it and
-- pays, Sell takes it off and pays back its price. Auto fits the best
-- preset the money allows. Save and Missions commit the car first; leaving
-- for the missions also autosaves into slot 13, and so does coming back
-- from a mission won.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
-- The rows of the layout: items on sale, and the car's places.
local saleRows = 9
local fitRows = 3
local autosave = "save13.sav"

-- The shop's car as GetCarInfo gives it: weapons 1 to 3, equipment 1 and
-- 2, bumper, engine, armour, super weapon, its charges, mine.
local car = {}
local kSuper, kCharges = 9, 10
-- A mission that starts with its super weapon empty fills it with three
-- charges for nothing. The shop fills it so as soon as the car comes in,
-- so that the car shows what it will carry and a charge bought adds to
-- those three; the three are neither sold back nor paid for when traded in.
local kFreeCharges = 3

local function ReadCar()
  car = {GetCarInfo()}
end

local function WriteCar()
  SetCarInfo(unpack(car, 1, 11))
end

-- One catalogue: its list of names on sale, its records, the car's places
-- that hold its items, and a line of the numbers a buyer compares.
local catalogues = {
  {names = GetWeaponNames, info = GetWeaponInfo, places = {1, 2, 3},
   stats = function(name, price, ammo, f2, i3, damage, reload, capacity, rate)
     return string.format(GetString("shop_weapon_stats"), damage, rate, capacity)
   end},
  {names = GetMineNames, info = GetMineInfo, places = {11},
   stats = function(name, price, ammo, f2, f3, capacity, rate, radius)
     return string.format(GetString("shop_mine_stats"), capacity, radius)
   end},
  {names = GetSuperWeaponNames, info = GetSuperWeaponInfo, places = {9}, charges = true,
   stats = function()
     return string.format(GetString("shop_super_stats"), car[kCharges] or 0)
   end},
  {names = GetBumperNames, info = GetBumperInfo, places = {6},
   stats = function(name, price, value)
     return string.format(GetString("shop_value_stats"), value)
   end},
  {names = GetEquipmentNames, info = GetEquipmentInfo, places = {4, 5},
   stats = function(name, price, value)
     return string.format(GetString("shop_value_stats"), value)
   end},
  {names = GetArmorNames, info = GetArmorInfo, places = {8},
   stats = function(name, price, value)
     return string.format(GetString("shop_armour_stats"), value)
   end},
  {names = GetEngineNames, info = GetEngineInfo, places = {7},
   stats = function(name, price, power)
     return string.format(GetString("shop_engine_stats"), power)
   end},
}

-- The catalogue shown, the names on sale in it by row (a row may be
-- empty), and the item chosen: {sale = row} or {place = row}, or nil.
local shown = 1
local sale = {}
local chosen = nil

-- The names on sale keep their rows while their catalogue is shown: a name
-- bought leaves its row empty, and a name back on sale (sold, or traded in)
-- takes the first empty row, so that no row moves under the pointer. A
-- catalogue shown afresh lists them from the top.
local function PlaceRows(names, count)
  local onSale = {}
  for i = 1, count do
    onSale[names[i]] = true
  end
  local placed = {}
  for row = 1, saleRows do
    if sale[row] and onSale[sale[row]] then
      placed[sale[row]] = true
    else
      sale[row] = nil
    end
  end
  local row = 1
  for i = 1, count do
    local name = names[i]
    if not placed[name] then
      while row <= saleRows and sale[row] do
        row = row + 1
      end
      if row > saleRows then
        return
      end
      sale[row] = name
    end
  end
end

-- A catalogue shown afresh.
local function Reopen(number)
  shown = number
  sale = {}
  chosen = nil
end

local function Price(catalogue, name)
  if name == "" then
    return 0
  end
  local _, price = catalogue.info(name)
  return price or 0
end

-- What the car carries at a place: "" for nothing, and for a super weapon
-- without charges.
local function Fitted(catalogue, place)
  local name = car[place] or ""
  if catalogue.charges and (car[kCharges] or 0) < 1 then
    return ""
  end
  return name
end

-- The text of an item as the car carries it.
local function Carried(catalogue, name)
  if name == "" then
    return GetString("shop_empty")
  end
  local text = catalogue.info(name) or name
  if catalogue.charges then
    text = text .. " x" .. (car[kCharges] or 0)
  end
  return text
end

local function Hint(key)
  SetTextString(face, "hint", key)
end

local function ShowMoney()
  SetText(face, "money", "$" .. GetMoney())
end

local function ShowChosen()
  local catalogue = catalogues[shown]
  local name = nil
  if chosen and chosen.sale then
    name = sale[chosen.sale]
  elseif chosen and chosen.place then
    name = Fitted(catalogue, catalogue.places[chosen.place])
    if name == "" then
      name = nil
    end
  end
  SetWindowVisible(face, "buy", name ~= nil and chosen.sale ~= nil)
  SetWindowVisible(face, "sell", name ~= nil and chosen.place ~= nil)
  SetText(face, "buy", (name and chosen.sale) and GetString("shop_buy") or "")
  SetText(face, "sell", (name and chosen.place) and GetString("shop_sell") or "")
  if not name then
    for _, text in ipairs({"info_name", "info_price", "info_desc", "info_stats"}) do
      SetText(face, text, "")
    end
    return
  end
  local record = {catalogue.info(name)}
  SetText(face, "info_name", record[1] or name)
  SetText(face, "info_price", "$" .. (record[2] or 0))
  SetText(face, "info_desc", record[#record - 1] or "")
  SetText(face, "info_stats", catalogue.stats(unpack(record)))
end

local function Show()
  ReadCar()
  local catalogue = catalogues[shown]
  local x = GetWindowPosition(face, "tab" .. shown)
  local _, y = GetWindowPosition(face, "tabmark")
  SetWindowPosition(face, "tabmark", x, y)
  local count, names = catalogue.names()
  PlaceRows(names or {}, count or 0)
  for i = 1, saleRows do
    local name = sale[i]
    SetWindowVisible(face, "item" .. i, name ~= nil)
    SetText(face, "item" .. i, name and (catalogue.info(name) or name) or "")
    SetText(face, "price" .. i, name and ("$" .. Price(catalogue, name)) or "")
  end
  for i = 1, fitRows do
    local place = catalogue.places[i]
    SetWindowVisible(face, "fit" .. i, place ~= nil)
    SetText(face, "fit" .. i, place and Carried(catalogue, Fitted(catalogue, place)) or "")
    local price = place and Price(catalogue, Fitted(catalogue, place)) or 0
    SetText(face, "fitprice" .. i, price > 0 and ("$" .. price) or "")
  end
  if chosen and chosen.sale and not sale[chosen.sale] then
    chosen = nil
  end
  ShowChosen()
  ShowMoney()
  SetText(face, "score", string.format("%s %06d", GetString("shop_score"), GetScore()))
  UpdateInterfaceBuffers(face)
end

-- The place a bought item goes to: the catalogue's only place (its item
-- traded in), or its first empty one.
local function PlaceFor(catalogue)
  if #catalogue.places == 1 then
    return catalogue.places[1]
  end
  for _, place in ipairs(catalogue.places) do
    if car[place] == "" then
      return place
    end
  end
  return nil
end

local function Buy()
  local catalogue = catalogues[shown]
  local name = chosen and chosen.sale and sale[chosen.sale]
  if not name then
    return
  end
  local price = Price(catalogue, name)
  local place = PlaceFor(catalogue)
  if not place then
    Hint("shop_no_place")
    return
  end
  -- What is traded in pays toward the new item: a super weapon of another
  -- kind with all its charges, or the one item of its place.
  local refund = 0
  local old = car[place]
  local charges = car[kCharges] or 0
  if catalogue.charges then
    if old ~= name then
      refund = Price(catalogue, old) * math.max(charges - kFreeCharges, 0)
      charges = kFreeCharges
    end
  else
    refund = Price(catalogue, old)
  end
  if GetMoney() + refund < price then
    Hint("shop_no_money")
    return
  end
  if catalogue.charges then
    car[kCharges] = charges + 1
  end
  car[place] = name
  WriteCar()
  SetMoney(GetMoney() + refund - price)
  PlaySpecialSound("click")
  chosen = nil
  Hint("shop_bought")
  Show()
end

local function Sell()
  local catalogue = catalogues[shown]
  local place = chosen and chosen.place and catalogue.places[chosen.place]
  if not place or Fitted(catalogue, place) == "" then
    return
  end
  local price = Price(catalogue, car[place])
  -- A super weapon goes back one bought charge at a time.
  if catalogue.charges then
    if (car[kCharges] or 0) <= kFreeCharges then
      Hint("shop_super_free")
      return
    end
    car[kCharges] = car[kCharges] - 1
  else
    car[place] = ""
    chosen = nil
  end
  WriteCar()
  SetMoney(GetMoney() + price)
  PlaySpecialSound("click")
  Hint("shop_sold")
  Show()
end

-- The shop's car becomes the car played, then the autosave holds it.
local function Autosave()
  CommitCarSettings()
  SaveGame(autosave)
end

local buttons = {
  buy = Buy,
  sell = Sell,
  auto = function()
    -- The presets are the second mission's and later missions'.
    if GetCurrentMission() < 1 then
      Hint("shop_auto_first")
      return
    end
    local before = table.concat({GetCarInfo()}, ";")
    AutoSetting()
    Hint(table.concat({GetCarInfo()}, ";") == before and "shop_auto_none" or "shop_auto_done")
    chosen = nil
    Show()
  end,
  save = function()
    CommitCarSettings()
    SendCommandByName("main", "shop_save", "")
  end,
  go = function()
    Autosave()
    SendCommandByName("main", "shop_go", "")
  end,
  menu = function()
    SendCommandByName("main", "menu_back", "")
  end,
}
for i = 1, #catalogues do
  buttons["tab" .. i] = function()
    Reopen(i)
    SetText(face, "hint", "")
    Show()
  end
end
for i = 1, saleRows do
  buttons["item" .. i] = function()
    chosen = {sale = i}
    SetText(face, "hint", "")
    ShowChosen()
    UpdateInterfaceBuffers(face)
  end
end
for i = 1, fitRows do
  buttons["fit" .. i] = function()
    chosen = {place = i}
    SetText(face, "hint", "")
    ShowChosen()
    UpdateInterfaceBuffers(face)
  end
end

local handlers = {
  add_object = function(handle)
    face = StringToPointer(handle)
    -- The backdrop takes no mouse: the buttons over it do.
    LockButton(face, "panel")
    Show()
  end,
  delete_object = function(handle)
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  -- How the shop was reached (see main.lua). A game loaded, begun, or back
  -- from a mission: the shop starts from the car as it is now, so that no
  -- stale shop car is committed over it.
  shop_open = function(how)
    if how ~= "back" then
      SetCarInfo(GetRealCarInfo())
      ReadCar()
      if car[kSuper] ~= "" and (car[kCharges] or 0) < 1 then
        car[kCharges] = kFreeCharges
        WriteCar()
      end
      Reopen(1)
    end
    if how == "won" then
      Autosave()
    end
    if face then
      SetText(face, "hint", how == "won" and GetString("shop_autosaved") or "")
      Show()
    end
  end,
  button = function(name)
    local action = buttons[name]
    if action and face then
      action()
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
    if face then
      Release(face)
      face = nil
    end
  end,
}

while running do
  while SetNextCommand(globalObject) do
    local handler = handlers[GetCurrentCommand(globalObject)]
    if handler then
      handler(GetCurrentParams(globalObject))
    end
  end
  if face then
    UpdateInterface(face)
  end
  if running then
    Update()
  end
end
