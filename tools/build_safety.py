"""Hurricane safety rules, safety.ans: pages of 21 lines, shown line by line
(colour sequences only, never a cursor move). Each page below is padded to
21 lines; the last page is shorter so the door's final pause follows it
without an empty page.

Styles: '#' page title, '=' heading, '!' warning, '*' bullet, '' text.
"""
import screen

PAGE = 21

PAGES = [
    ['# Hurricane Safety  1 of 6:  Before the Season',
     '',
     '= Know your risk',
     '* Find out now whether you live in a hurricane evacuation zone. Your county',
     '  or parish emergency office publishes the zones and the routes out.',
     '* Storm surge and flooding cause most hurricane deaths, not the wind. A home',
     '  that has never flooded can still flood.',
     '',
     '= Make a plan and a kit',
     '* Decide where you would go: friends or family outside the zone, a motel',
     '  inland, or a public shelter as a last resort. Plan for your pets.',
     '* Keep supplies for at least 3 days, a week is better: one gallon of water',
     '  per person per day, food that needs no cooking, medicines, a first-aid',
     '  kit, flashlights, spare batteries, a battery or hand-crank radio, phone',
     '  chargers, cash, and copies of papers (IDs, insurance) in a waterproof bag.',
     '',
     '= Protect your home',
     '* Check your insurance. Flood cover is a separate policy and usually waits',
     '  30 days before it starts: buy it before a storm forms.',
     '* Fit storm shutters or cut plywood for the windows ahead of time, trim dead',
     '  branches, and know how to shut off your power, gas and water.'],
    ['# Hurricane Safety  2 of 6:  Watches, Warnings, Evacuation',
     '',
     '= What the alerts mean',
     '* Hurricane WATCH: hurricane conditions are POSSIBLE in the area, usually',
     '  within 48 hours. Finish your preparations now.',
     '* Hurricane WARNING: hurricane conditions are EXPECTED, usually within 36',
     '  hours. Complete protective actions and leave if you are told to.',
     '* Storm Surge Warning: life-threatening rise of sea water inland. Leave.',
     '',
     '= When you are told to evacuate, go',
     '* Leave early, in daylight, before the roads flood or jam. Outer bands',
     '  with heavy rain and tornadoes arrive long before the center.',
     '* You do not need to go far: tens of miles inland, out of the surge zone,',
     '  to solid shelter.',
     '* Fill the tank beforehand, take your kit, medicines and pets, lock up, and',
     '  tell someone outside the area where you are going.',
     '* Mobile homes give no protection from hurricane winds: always leave one.',
     '* Follow the routes officials give; shortcuts may be blocked or flooded.',
     '',
     '! If you stay against an evacuation order, rescuers may not be able to',
     '! reach you until the storm is over.'],
    ['# Hurricane Safety  3 of 6:  During the Storm',
     '',
     '= If you are sheltering in place',
     '* Stay indoors in a small interior room, closet or hallway on the lowest',
     '  floor that will not flood, away from windows, skylights and glass doors.',
     '* Keep your radio or weather alerts on for updates from the National',
     '  Weather Service and local officials.',
     '* Keep shutters and doors closed. Do not go outside to check the damage.',
     '* If the wind suddenly drops, you may be in the eye. The far side of the',
     '  storm will arrive soon, with winds from the opposite direction.',
     '',
     '= If water starts to rise inside',
     '* Go to the highest floor. Do not climb into a closed attic, where rising',
     '  water can trap you; go onto the roof only if you must, to be seen.',
     '* Call 911 and give your address and how many people are with you.',
     '',
     '= Tornadoes',
     '* Hurricanes often spawn tornadoes, mostly in the outer bands to the right',
     '  of the track. On a Tornado Warning go to the interior room at once.',
     '* Lose power? Use flashlights, never candles.',
     ''],
    ['# Hurricane Safety  4 of 6:  Flooding',
     '',
     '! TURN AROUND, DON\'T DROWN.',
     '',
     '* Never walk, swim or drive through flood water. You cannot tell how deep',
     '  it is, how fast it moves, or whether the road under it is still there.',
     '* Six inches of moving water can knock an adult off their feet.',
     '* About a foot of moving water can carry away most cars; two feet can',
     '  sweep away SUVs and pickup trucks.',
     '* Over half of all flood deaths happen in vehicles. Never drive around a',
     '  barricade: it is there because the road ahead is dangerous.',
     '* If your car stalls in rising water and you can get out safely, leave it',
     '  and move to higher ground.',
     '* Be most careful at night, when flooded roads are hard to see.',
     '',
     '= Rain floods far from the coast',
     '* A slow or weakening storm can drop over 20 inches of rain hundreds of',
     '  miles inland. Rivers may keep rising for days after the storm has gone.',
     '* Flood water carries sewage, fuel, debris and live wires. Keep children',
     '  and pets out of it, and wash well if you touch it.',
     ''],
    ['# Hurricane Safety  5 of 6:  After the Storm',
     '',
     '* Go home only when officials say it is safe. Expect blocked roads.',
     '* Stay clear of downed or dangling power lines and anything touching them;',
     '  report them to the power company.',
     '* Look for gas leaks, cracked foundations and water damage before going',
     '  in. If you smell gas, leave at once and call from outside.',
     '* Photograph the damage for your insurer before you clean up.',
     '* Follow boil-water notices; throw out food that got wet or warm.',
     '* Many injuries come during clean-up: wear gloves and sturdy boots, take',
     '  breaks in the heat, and never use a chainsaw alone or above your head.',
     '',
     '= Generators and carbon monoxide',
     '! Carbon monoxide has no smell or color and it kills within minutes.',
     '* Run generators, pressure washers and grills OUTDOORS only, at least',
     '  20 feet from doors, windows and vents. Never in a house, garage,',
     '  carport or basement, not even with the doors open.',
     '* Put battery carbon monoxide alarms in the house.',
     '* Headache, dizziness, nausea or weakness while a generator runs? Get',
     '  into fresh air at once and call 911.',
     '* Plug appliances into the generator itself, never into house wiring.'],
    ['# Hurricane Safety  6 of 6:  Myths',
     '',
     '* "Tape on the windows keeps them from breaking."  No. Tape does not',
     '  strengthen glass, and it can make larger, deadlier shards. Use shutters',
     '  or plywood, or stay away from the windows.',
     '* "Open a window to let the pressure out."  No. It lets the wind and rain',
     '  in and can help lift the roof. Keep everything closed.',
     '* "It is only a Category 1."  The category measures wind alone. Surge and',
     '  rain, the big killers, can be deadly from any hurricane or tropical storm.',
     '* "The storm is over, the wind has stopped."  It may be the eye.',
     '* "The track shows it missing us."  The forecast cone shows where the',
     '  center may go, not the edge of the danger: impacts reach far outside it.',
     '* "We rode out the last one."  Every storm is different.',
     '',
     '= Listen for the latest',
     '* Official forecasts and warnings come from the National Hurricane Center,',
     '  your local National Weather Service office and your emergency managers.',
     '  This door is for entertainment: follow what they tell you.'],
]

STYLE = {'#': (15, 1), '=': (14, 0), '!': (12, 0), '*': (11, 0), '': (7, 0)}


def lines():
    out = []
    for i, page in enumerate(PAGES):
        assert len(page) <= PAGE
        body = list(page)
        if i < len(PAGES) - 1:
            body += [''] * (PAGE - len(body))
        else:
            assert len(body) < PAGE
        for line in body:
            mark = line[:1] if line[:1] in '#=!*' else ''
            fg, bg = STYLE[mark]
            text = line
            if mark == '#':
                text = line[2:].center(79)
            elif mark == '=':
                text = ' ' + line[2:]
            elif mark == '!':
                text = '  ' + line[2:]
            elif mark == '*':
                text = '  \u25A0 ' + line[2:]
            elif line.startswith('  '):
                text = '  ' + line
                fg = 11
            assert len(text) <= 79, text
            out.append(screen.sgr(fg, bg) + text + screen.ESC + '[0m')
    return out


def build(path):
    return screen.write_lines(path, lines())
